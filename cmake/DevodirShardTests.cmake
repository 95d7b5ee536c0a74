# Run after a test executable is linked (see devodir_discover_tests): lists its
# GoogleTest cases and writes the CTest file that runs them in shards of about
# CASES_PER_SHARD cases, each shard one process. Starting a process costs far
# more than most cases (Qt's start, and under the sanitizers their run-time),
# so one process per case made the test run cost more than the build.
#
# Inputs: TEST_TARGET, TEST_EXECUTABLE, TEST_WORKING_DIR, CTEST_FILE,
# CASES_PER_SHARD, TEST_LABEL, TEST_ENVIRONMENT (a ;-list, "|" separated here),
# TEST_ENV_MODIFICATION, TEST_RUN_SERIAL (true: each shard runs with no other
# test beside it), TEST_FIXTURES (the fixtures each shard needs, "|" separated).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${TEST_TARGET} failed (${status}):\n${listing}\n${listing_errors}")
endif()

# Case lines are indented by two blanks below their suite's line; disabled
# cases are not run by GoogleTest and are not counted.
string(REPLACE "\n" ";" lines "${listing}")
set(cases 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_")
    math(EXPR cases "${cases} + 1")
  endif()
endforeach()

math(EXPR shards "(${cases} + ${CASES_PER_SHARD} - 1) / ${CASES_PER_SHARD}")
if(shards LESS 1)
  set(shards 1)
endif()

string(REPLACE "|" ";" environment "${TEST_ENVIRONMENT}")
set(content "# Written by DevodirShardTests.cmake: ${cases} cases of ${TEST_TARGET} in ${shards} shards.\n")
math(EXPR last "${shards} - 1")
foreach(index RANGE ${last})
  set(name "${TEST_TARGET}:${index}/${shards}")
  string(APPEND content
    "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] --gtest_brief=1)\n"
    "set_tests_properties([=[${name}]=] PROPERTIES\n"
    "  WORKING_DIRECTORY [=[${TEST_WORKING_DIR}]=]\n"
    "  LABELS [=[${TEST_LABEL}]=]\n"
    "  ENVIRONMENT [=[GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  foreach(entry IN LISTS environment)
    string(APPEND content ";${entry}")
  endforeach()
  string(APPEND content "]=]")
  if(TEST_ENV_MODIFICATION)
    string(APPEND content "\n  ENVIRONMENT_MODIFICATION [=[${TEST_ENV_MODIFICATION}]=]")
  endif()
  if(TEST_RUN_SERIAL)
    string(APPEND content "\n  RUN_SERIAL TRUE")
  endif()
  if(TEST_FIXTURES)
    string(REPLACE "|" ";" fixtures "${TEST_FIXTURES}")
    string(APPEND content "\n  FIXTURES_REQUIRED [=[${fixtures}]=]")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
