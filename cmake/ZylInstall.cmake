# What `cmake --install` puts where GNUInstallDirs says, and the Debian
# package of it (`cpack -G DEB`):
#   - the plug-in, with its SONAME links, in the library folder;
#   - the Java bridge in the library folder's jni/, where Debian's Java
#     runtime looks for native libraries, and NOX_JNILayer.jar in the data
#     folder's java/;
#   - the command-line stand-in for the host in the program folder.
# The host library that the bridge links against belongs to the host; its
# stand-in (NoxldllStandIn) serves the tests and is not installed.
include(GNUInstallDirs)
include(UseJava)

install(TARGETS ZylPluginForNoxl LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS NOX_CPPWrapperForJNI LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/jni)
install_jar(NOX_JNILayerJar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
install(TARGETS NoxlHostStandIn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zyl-plugin-for-noxl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zyl read access developers <zyl@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Read access to Zyl whole-slide images: Noxl format plug-in, Java bridge and command-line host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The package's dependencies are those of its libraries and program, as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The bridge links against the host's library, which no Debian package
# holds: the stand-in in the build tells dpkg-shlibdeps what it is.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZYL_JNI_OUTPUT_DIR})
set(CPACK_DEBIAN_PACKAGE_SUGGESTS java17-runtime-headless)
include(CPack)
