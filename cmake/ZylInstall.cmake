# What `cmake --install` puts where GNUInstallDirs says, and the Debian
# packages of it (`cpack -G DEB`), one per component:
#   plugin  zyl-plugin-for-noxl: the plug-in, a loadable module in a folder
#           of its own in the library folder (hosts load it by path; nothing
#           links against it, so it has no SONAME links, no shlibs and needs
#           no ldconfig);
#   java    libnox-jnilayer-java: the Java bridge in the library folder's
#           jni/, where Debian's Java runtime looks for native libraries, and
#           its classes as /usr/share/java/nox-jnilayer-VERSION.jar with the
#           unversioned link nox-jnilayer.jar;
#   tool    noxl-host-stand-in: the command-line stand-in for the host, with
#           its manual page;
#   host    noxldll-stand-in: the stand-in for the host library that the
#           bridge links against (NoxldllStandIn), in a folder of its own in
#           the library folder, so that it never takes the place of a real
#           host's library: a program finds it only when LD_LIBRARY_PATH names
#           that folder.
# Each package holds its copyright file and the changelog (gzip -9n). Its
# binaries are stripped as Debian strips them; scripts/package.sh builds the
# packages with Debian's hardening flags.

# Debian's multiarch library folder whatever the prefix (GNUInstallDirs
# chooses it by itself only for /usr), so that `cmake --install` and the
# packages agree; a folder given on the command line stays. A build folder
# configured before this rule holds GNUInstallDirs' "lib" for /usr/local,
# which is replaced once.
if(CMAKE_LIBRARY_ARCHITECTURE)
  if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)")
  elseif(NOT ZYL_LIBDIR_CHOSEN AND CMAKE_INSTALL_LIBDIR STREQUAL "lib"
         AND DEFINED _GNUInstallDirs_LAST_CMAKE_INSTALL_PREFIX)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)" FORCE)
  endif()
  set(ZYL_LIBDIR_CHOSEN ON CACHE INTERNAL "")
endif()
include(GNUInstallDirs)

set(ZYL_PLUGIN_PACKAGE zyl-plugin-for-noxl)
set(ZYL_JAVA_PACKAGE libnox-jnilayer-java)
set(ZYL_TOOL_PACKAGE noxl-host-stand-in)
set(ZYL_HOST_PACKAGE noxldll-stand-in)
set(ZYL_JAR_NAME nox-jnilayer)

# The maintainer of the packages, for their control fields and changelog:
# -DZYL_PACKAGE_MAINTAINER="Name <address>", by default from the
# environment's DEBFULLNAME and DEBEMAIL where both are set.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(_maintainer "Zyl read access developers <zyl-devel@example.org>")
endif()
set(ZYL_PACKAGE_MAINTAINER "${_maintainer}" CACHE STRING "Maintainer of the Debian packages: Name <address>")

# A binary installed at file (below the prefix) is stripped as Debian's
# dh_strip strips, by `cmake --install --strip` and for the packages: of the
# symbols only those it needs, and without the .comment and .note sections.
function(zyl_install_strip file component)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
endfunction()

# ---- the plug-in ----
# One file under the name a host loads.
set(_pluginDir ${CMAKE_INSTALL_LIBDIR}/${ZYL_PLUGIN_PACKAGE})
install(FILES $<TARGET_FILE:ZylPluginForNoxl> DESTINATION ${_pluginDir}
        RENAME $<TARGET_LINKER_FILE_NAME:ZylPluginForNoxl> COMPONENT plugin)
zyl_install_strip(${_pluginDir}/$<TARGET_LINKER_FILE_NAME:ZylPluginForNoxl> plugin)

# ---- the stand-in for the host library ----
set(_hostDir ${CMAKE_INSTALL_LIBDIR}/${ZYL_HOST_PACKAGE})
install(TARGETS Noxldll LIBRARY DESTINATION ${_hostDir} COMPONENT host)
zyl_install_strip(${_hostDir}/$<TARGET_FILE_NAME:Noxldll> host)

# ---- the Java bridge, its classes and the smallest program ----
install(TARGETS NOX_CPPWrapperForJNI LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/jni COMPONENT java)
zyl_install_strip(${CMAKE_INSTALL_LIBDIR}/jni/$<TARGET_FILE_NAME:NOX_CPPWrapperForJNI> java)
install(FILES ${PROJECT_SOURCE_DIR}/tests/NOX_CPPWrapperForJNI/ReadTile.java
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ZYL_JAVA_PACKAGE}/examples COMPONENT java)
get_target_property(_jar NOX_JNILayerJar JAR_FILE)
set(_versionedJar ${ZYL_JAR_NAME}-${PROJECT_VERSION}.jar)
install(FILES ${_jar} DESTINATION ${CMAKE_INSTALL_DATADIR}/java RENAME ${_versionedJar} COMPONENT java)
set(_jarLink ${PROJECT_BINARY_DIR}/install/${ZYL_JAR_NAME}.jar)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install)
file(CREATE_LINK ${_versionedJar} ${_jarLink} SYMBOLIC)
install(FILES ${_jarLink} DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT java)

# ---- the command-line host and its manual page ----
install(TARGETS NoxlHostStandIn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
zyl_install_strip(${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:NoxlHostStandIn> tool)

# ---- documents of every package: copyright, changelog, manual page ----
# The changelog's date is the last commit's, so that a package made again
# from the same tree is the same.
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%aD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE ZYL_PACKAGE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT ZYL_PACKAGE_DATE)
  string(TIMESTAMP ZYL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
string(REGEX MATCH "[0-9][0-9][0-9][0-9]" ZYL_PACKAGE_YEAR "${ZYL_PACKAGE_DATE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/install/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/install/copyright @ONLY)
set(_gzipped)
foreach(_pair "install/changelog;install/changelog.gz"
              "NoxlHostStandIn/NoxlHostStandIn.1;install/NoxlHostStandIn.1.gz")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  get_filename_component(_from ${_from} ABSOLUTE BASE_DIR ${PROJECT_BINARY_DIR})
  set(_to ${PROJECT_BINARY_DIR}/${_to})
  add_custom_command(OUTPUT ${_to} COMMAND gzip -9n -c ${_from} > ${_to} DEPENDS ${_from} VERBATIM)
  list(APPEND _gzipped ${_to})
endforeach()
add_custom_target(ZylPackageDocuments ALL DEPENDS ${_gzipped})
foreach(_component plugin java tool host)
  string(TOUPPER ${_component} _upper)
  set(_doc ${CMAKE_INSTALL_DATADIR}/doc/${ZYL_${_upper}_PACKAGE})
  install(FILES ${PROJECT_BINARY_DIR}/install/copyright ${PROJECT_BINARY_DIR}/install/changelog.gz
          DESTINATION ${_doc} COMPONENT ${_component})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/install/NoxlHostStandIn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tool)

# ---- the Debian packages ----
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin java tool host)
set(CPACK_PACKAGE_NAME ${ZYL_PLUGIN_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZYL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The dependencies of each package are those of its libraries and program,
# as dpkg-shlibdeps finds them. The bridge links against the host's
# library, which the real host provides: the stand-in in the build tells
# dpkg-shlibdeps what it is, and the bridge's package only suggests the
# stand-in's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZYL_JNI_OUTPUT_DIR})

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME ${ZYL_PLUGIN_PACKAGE})
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION
    "Noxl format plug-in for Zyl whole-slide microscope images
Read access to whole-slide microscope images stored as Zyl documents, for
the image-access host Noxl, which loads this plug-in by its path and drives
it through its exported _AC_ functions: open a document, walk its images,
pyramid levels, areas and tiles, read the stored bytes of tiles and the
property sets of the document, its images and tiles (channels, Z, time and
wavelength axes, stage position, objective lens, regions of interest).
Every byte of a document and of its Kbt containers is treated as untrusted:
a damaged file gets a result code.
The plug-in is installed as a loadable module in its own folder,
${CPACK_PACKAGING_INSTALL_PREFIX}/${_pluginDir}/libZylPluginForNoxl.so.")

set(CPACK_DEBIAN_JAVA_PACKAGE_NAME ${ZYL_JAVA_PACKAGE})
set(CPACK_DEBIAN_JAVA_PACKAGE_SECTION java)
set(CPACK_DEBIAN_JAVA_PACKAGE_SUGGESTS "${ZYL_PLUGIN_PACKAGE}, ${ZYL_HOST_PACKAGE}")
set(CPACK_DEBIAN_JAVA_DESCRIPTION
    "Java native bridge to the Noxl image-access host library
The Java class NOX_JNILayer and its holder classes in nox-jnilayer.jar, and
the native library libNOX_CPPWrapperForJNI that carries out its 36 native
methods: each converts its Java arguments, calls the host library function
of its name and writes the answers back into the caller's holder objects.
At run time the bridge needs the host's library libNoxldll, which the host
provides (the package noxldll-stand-in holds a stand-in for it); a Zyl
document is read through it with the Zyl plug-in. The smallest program that
reads a tile is in /usr/share/doc/libnox-jnilayer-java/examples/ReadTile.java.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${ZYL_TOOL_PACKAGE})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS ${ZYL_PLUGIN_PACKAGE})
set(CPACK_DEBIAN_TOOL_DESCRIPTION
    "command-line stand-in for the Noxl host, to inspect Zyl documents
NoxlHostStandIn loads a format plug-in by its path, opens a document with it
and prints what a host sees of it: groups, pyramid levels, areas, property
sets, each answer with the name of its result code and, for a failure, the
plug-in's own error text. It also writes the stored bytes of one tile to a
file.")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME ${ZYL_HOST_PACKAGE})
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_HOST_PACKAGE_RECOMMENDS ${ZYL_PLUGIN_PACKAGE})
set(CPACK_DEBIAN_HOST_DESCRIPTION
    "stand-in for the Noxl host library, to run the Java bridge without the host
A libNoxldll that serves the Java bridge of libnox-jnilayer-java without the
real host: an accessor named by the path of a format plug-in (such as
${CPACK_PACKAGING_INSTALL_PREFIX}/${_pluginDir}/libZylPluginForNoxl.so)
opens documents through that plug-in, each of its result codes answered as
the host's. It is installed in a folder of its own,
${CPACK_PACKAGING_INSTALL_PREFIX}/${_hostDir}, and so never takes the place of
a real host's library: a program finds it only when LD_LIBRARY_PATH names
that folder.")
include(CPack)
