# One static library per source folder: every .cpp of the folder belongs to it,
# so adding a source file never needs a build-file edit.
function(zyl_folder_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    # A folder whose sources are still to come builds as an empty library.
    set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
endfunction()

# One GoogleTest executable per test folder, registered with CTest:
#   zyl_test_folder(name libraries... [THREADED patterns...])
# The tests that start threads, named after THREADED by GoogleTest filter
# patterns ("Suite.*", "Suite.Test"), carry the label "threads", by which the
# ThreadSanitizer run picks them (scripts/tsan.sh).
function(zyl_test_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "THREADED")
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${_arg_UNPARSED_ARGUMENTS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(_arg_THREADED)
    list(JOIN _arg_THREADED ":" _threaded)
    gtest_discover_tests(${name} TEST_FILTER "${_threaded}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS threads)
    gtest_discover_tests(${name} TEST_FILTER "-${_threaded}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
