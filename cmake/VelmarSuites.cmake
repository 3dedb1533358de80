# Run by CTest before the tests (velmar_test in cmake/Velmar.cmake): lists
# the tests of one test program and writes one CTest per GoogleTest suite
# into CTEST_FILE.
#
# A suite runs its tests in one process: a test process of the sanitized
# build costs a tenth of a second to start and end before its first test,
# and the suites that link a simulated phone share it. A suite whose name
# ends in "Corpus" keeps one CTest per test (one per outside sample file),
# so a failing file names itself in the test list. The output of a failed
# suite names each failed test.
#
# Variables: TEST_EXECUTABLE, TEST_WORKING_DIR, CTEST_FILE.

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  # "  TestName  # GetParam() = ..." under "Suite." (value comments cut).
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[^ ].*\\.$")
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
    set(tests_${suite})
  elseif(line MATCHES "^ " AND NOT suite STREQUAL "")
    string(STRIP "${line}" test)
    math(EXPR count_${suite} "${count_${suite}} + 1")
    list(APPEND tests_${suite} "${test}")
  endif()
endforeach()

set(out "")
foreach(suite IN LISTS suites)
  if(suite MATCHES "Corpus$")
    foreach(test IN LISTS tests_${suite})
      string(APPEND out
        "add_test([==[${suite}.${test}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.${test}]==])\n"
        "set_tests_properties([==[${suite}.${test}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] TIMEOUT 300)\n")
    endforeach()
  else()
    # The time-out is a safety net only (no test waits on a time of its
    # own); the cost makes a fresh run start the longest suites first.
    math(EXPR timeout "300 + 60 * ${count_${suite}}")
    string(APPEND out
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] TIMEOUT ${timeout}"
      " COST ${count_${suite}})\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${out}")
