# GoogleTest for the cross-build's tests under Wine: CMake's own module, with
# gtest_discover_tests making one ctest test per GoogleTest program (every
# case of it, in one run) rather than one per case. Under Wine each program
# start costs one to two seconds, which a test of a few milliseconds then
# pays some 250 times over; the cases and their results are the same, and a
# failing case is named in the test's output. The toolchain file puts this
# folder first on CMAKE_MODULE_PATH when the tests run under Wine.
include(${CMAKE_ROOT}/Modules/GoogleTest.cmake)

function(gtest_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
    "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE"
    "EXTRA_ARGS;PROPERTIES;TEST_FILTER")
  set(args ${arg_EXTRA_ARGS})
  if(arg_TEST_FILTER)
    list(APPEND args "--gtest_filter=${arg_TEST_FILTER}")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
  add_test(NAME ${name} COMMAND ${target} ${args} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  # All the cases of a program take longer than one: the link's threaded
  # ones need some two minutes under Wine on a busy machine.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
