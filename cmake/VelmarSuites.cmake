# Run by CTest before the tests (velmar_test in cmake/Velmar.cmake): lists
# the tests of one test program and writes its CTests into CTEST_FILE.
#
# A test process of the sanitized build costs about a second of CPU to
# start and end (loading and relocating the instrumented libraries, the
# leak check's scan, the suppressed leaks of the font libraries) before and
# after its first test: the small suites of a program share one process,
# packed in their listed order up to GROUP_TESTS tests, and a suite of that
# many tests or more has its own. A CTest's name is its suites' names joined
# by "+", so "ctest -R Suite" still finds every suite; the output of a failed
# CTest names each failed test.
#
# A test fed by the outside sample files (VELMAR_CORPUS_DIR) has "Corpus" in
# its suite's or its own name and a CTest of its own (one per sample file
# for a suite over the files), so a failing file names itself in the test
# list. Without the files such a test skips (GTEST_SKIP, saying which folder
# and setting) and CTest shows it as not run, never as passed: the skip
# expression is GoogleTest's count of skipped tests, which a failed test
# never adds to, and it is set on these one-test CTests only, for CTest
# takes a match as a skip whatever the exit code.
#
# Variables: TEST_EXECUTABLE, TEST_WORKING_DIR, CTEST_FILE, GROUP_TESTS.
if(NOT GROUP_TESTS)
  set(GROUP_TESTS 20)
endif()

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

# Each CTest is labelled with its program: "ctest -L shell_tests".
get_filename_component(program "${TEST_EXECUTABLE}" NAME)
set(out "")
set(group_suites)
set(group_count 0)
# One CTest for the suites gathered so far. The time-out is a safety net
# only (no test waits on a time of its own); the cost makes a fresh run
# start the longest processes first.
macro(flush_group)
  if(group_suites)
    list(JOIN group_suites "+" name)
    list(TRANSFORM group_suites APPEND ".*" OUTPUT_VARIABLE filters)
    list(JOIN filters ":" filter)
    set(negatives)
    foreach(s IN LISTS group_suites)
      if(minus_${s})
        list(APPEND negatives "${minus_${s}}")
      endif()
    endforeach()
    if(negatives)
      list(JOIN negatives ":" negatives)
      string(APPEND filter "-${negatives}")
    endif()
    math(EXPR timeout "300 + 60 * ${group_count}")
    string(APPEND out
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] TIMEOUT ${timeout}"
      " COST ${group_count} LABELS ${program})\n")
  endif()
  set(group_suites)
  set(group_count 0)
endmacro()
macro(add_corpus_test test)
  string(APPEND out
    "add_test([==[${test}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${test}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] TIMEOUT 300"
    " LABELS ${program} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\] [0-9]+ tests?, listed below]==])\n")
endmacro()
foreach(suite IN LISTS suites)
  # The tests of a suite that are corpus-fed by their own name leave it.
  set(kept)
  foreach(test IN LISTS tests_${suite})
    if(suite MATCHES "Corpus" OR test MATCHES "Corpus")
      add_corpus_test("${suite}.${test}")
    else()
      list(APPEND kept "${test}")
    endif()
  endforeach()
  list(LENGTH kept count_${suite})
  if(count_${suite} EQUAL 0)
    continue()
  elseif(NOT kept STREQUAL tests_${suite})
    # What is left of a suite runs as "Suite.*" minus its corpus tests.
    set(negative)
    foreach(test IN LISTS tests_${suite})
      list(FIND kept "${test}" at)
      if(at EQUAL -1)
        list(APPEND negative "${suite}.${test}")
      endif()
    endforeach()
    list(JOIN negative ":" negative)
    set(minus_${suite} "${negative}")
  endif()
  if(count_${suite} GREATER_EQUAL GROUP_TESTS)
    set(small_suites ${group_suites})
    set(small_count ${group_count})
    set(group_suites ${suite})
    set(group_count ${count_${suite}})
    flush_group()
    set(group_suites ${small_suites})
    set(group_count ${small_count})
  else()
    math(EXPR after "${group_count} + ${count_${suite}}")
    if(after GREATER GROUP_TESTS)
      flush_group()
    endif()
    list(APPEND group_suites "${suite}")
    math(EXPR group_count "${group_count} + ${count_${suite}}")
  endif()
endforeach()
flush_group()
file(WRITE "${CTEST_FILE}" "${out}")
