# A test program of GoogleTest cases, each case a test of its own in ctest.
#
#   jetstruct_test(NAME target
#                  SOURCES file...
#                  [LINKS library...]       what it links besides GoogleTest's main
#                  [FIXTURES]               compiled with JETSTRUCT_SHARED_FIXTURES, the
#                                           folder of the shared fixtures
#                  [DISCOVERY argument...]) further arguments to gtest_discover_tests
#
# Parameter values stay out of the cases' names (NO_PRETTY_VALUES), so that
# a fixture's name reads the same in ctest as in the test's own output.
function(jetstruct_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "FIXTURES" "NAME" "SOURCES;LINKS;DISCOVERY")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME OR NOT arg_SOURCES)
    message(FATAL_ERROR "jetstruct_test: NAME, SOURCES and known keywords only, not "
                        "'${arg_UNPARSED_ARGUMENTS}'")
  endif()
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LINKS} GTest::gtest_main)
  if(arg_FIXTURES)
    target_compile_definitions(${arg_NAME} PRIVATE
      JETSTRUCT_SHARED_FIXTURES="${JETSTRUCT_SHARED_FIXTURES}")
  endif()
  gtest_discover_tests(${arg_NAME} NO_PRETTY_VALUES ${arg_DISCOVERY})
endfunction()
