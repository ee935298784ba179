# Runs `mossgate review` (MODE text) or `mossgate review --json` (MODE json) on a fresh copy of
# the review fixture and compares its standard output and exit status with the expected ones.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${GOLDEN}/fixture/" DESTINATION "${WORK}")
if(MODE STREQUAL "json")
  set(args review --json)
  set(expected "${GOLDEN}/review.json")
else()
  set(args review)
  set(expected "${GOLDEN}/review.txt")
endif()
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${args}
  WORKING_DIRECTORY "${WORK}"
  OUTPUT_FILE "${WORK}.out"
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mossgate ${args} exited with '${status}', expected 0; stderr: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}.out" "${expected}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ "${WORK}.out" actual)
  message(FATAL_ERROR "output of mossgate ${args} differs from ${expected}:\n${actual}")
endif()
