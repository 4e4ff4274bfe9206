# Run after a test program is linked: lists its GoogleTest suites and writes a CTest file
# with one test per suite, each running that suite's tests in one process.
#   EXE      the test program
#   OUT      the CTest file to write
#   WORKDIR  the tests' working folder
#   ENVIRONMENT  the tests' environment, ';' written as '|'
#   TIMEOUT  each suite's time limit in seconds
# A test program that starts the Qt libraries, the web engine and the sanitizers takes one
# to two seconds before its first test; paid once per suite instead of once per test, the
# suite runs several times faster. A suite runs its tests in order, as the program does
# when started by hand; the tests do not rely on a fresh process.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE result
                TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends its name with a dot; a parameterised
  # suite's line adds "  # TypeParam = ...". Test lines are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
set(content "# Written by ListTestSuites.cmake from ${EXE}; do not edit.\n")
foreach(suite IN LISTS suites)
  string(APPEND content
    "add_test([=[${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=]"
    " TIMEOUT ${TIMEOUT}")
  if(environment)
    string(APPEND content " ENVIRONMENT [=[${environment}]=]")
  endif()
  string(APPEND content ")\n")
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${EXE} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUT}" "${content}")
