# The bottom layer: the platform layer, the common utilities and the common
# definitions. They call each other (logging converts text through the
# platform layer, which logs), so they build as one library, and everything
# above names their headers by folder ("CommonUtil/Logging.h").
file(GLOB _base_srcs CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/PlatformAbstractionLayer/*.cpp
     ${PROJECT_SOURCE_DIR}/CommonUtil/*.cpp
     ${PROJECT_SOURCE_DIR}/CommonDefinitions/*.cpp)
add_library(CommonBase STATIC ${_base_srcs})
target_include_directories(CommonBase PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(CommonBase PUBLIC pugixml::pugixml PkgConfig::LZ4 Threads::Threads ${CMAKE_DL_LIBS})
