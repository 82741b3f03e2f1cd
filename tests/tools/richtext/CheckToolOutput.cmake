# Runs movra-richtext with ARGS ("|" between the words) and compares its standard output with
# the stored file EXPECTED and its exit status with STATUS; with EXPECTED_ERROR also its standard
# error with that file.
string(REPLACE "|" ";" arguments "${ARGS}")
execute_process(COMMAND ${TOOL} ${arguments} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "movra-richtext ${ARGS}: exit status ${status}, expected ${STATUS}\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  file(WRITE ${OUTPUT} "${output}")
  message(FATAL_ERROR "movra-richtext ${ARGS}: the output (kept in ${OUTPUT}) differs from ${EXPECTED}:\n${output}")
endif()
if(DEFINED EXPECTED_ERROR)
  file(READ ${EXPECTED_ERROR} expected_errors)
  if(NOT errors STREQUAL expected_errors)
    message(FATAL_ERROR "movra-richtext ${ARGS}: standard error differs from ${EXPECTED_ERROR}:\n${errors}")
  endif()
endif()
