# Runs one program for ctest in a fresh data folder and checks its exit code and output.
#   cmake -DCOMMAND="prog|arg|arg" -DDATA_DIR=dir [-DSCRIPT=file] [-DEXPECT_EXIT=n]
#         [-DEXPECT_OUTPUT=text] -P RunCase.cmake
# A script states what it expects in its header lines:
#   # expect-exit: 1
#   # expect-output: text that must appear
#   # expect-no-output: text that must not appear
# Without them a script must exit 0.

string(REPLACE "|" ";" command "${COMMAND}")
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")

set(expect_exit 0)
if(DEFINED EXPECT_EXIT)
  set(expect_exit "${EXPECT_EXIT}")
endif()
set(expect_output "")
if(DEFINED EXPECT_OUTPUT)
  list(APPEND expect_output "${EXPECT_OUTPUT}")
endif()
set(forbid_output "")

if(DEFINED SCRIPT)
  list(APPEND command --script "${SCRIPT}")
  file(STRINGS "${SCRIPT}" header REGEX "^# expect-")
  foreach(line IN LISTS header)
    if(line MATCHES "^# expect-exit: *(.*)$")
      set(expect_exit "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^# expect-output: *(.*)$")
      list(APPEND expect_output "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^# expect-no-output: *(.*)$")
      list(APPEND forbid_output "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${command} --data-dir "${DATA_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
message("${all}")

set(problems "")
if(NOT "${rc}" STREQUAL "${expect_exit}")
  string(APPEND problems "\n  exit code was ${rc}, expected ${expect_exit}")
endif()
foreach(text IN LISTS expect_output)
  string(FIND "${all}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND problems "\n  missing from the output: ${text}")
  endif()
endforeach()
foreach(text IN LISTS forbid_output)
  string(FIND "${all}" "${text}" at)
  if(NOT at EQUAL -1)
    string(APPEND problems "\n  should not be in the output: ${text}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
