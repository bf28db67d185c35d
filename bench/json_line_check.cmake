# Runs a benchmark with its output going to a pipe (as a tool that reads its figures runs it)
# and fails unless the last line is a plain JSON object.
#   cmake -DBENCH=<program> "-DARGS=<arg>;<arg>" -P json_line_check.cmake
execute_process(COMMAND ${BENCH} ${ARGS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BENCH} exited with ${rc}")
endif()
string(STRIP "${out}" out)
string(REGEX MATCH "[^\n]*$" last "${out}")
string(JSON kind ERROR_VARIABLE error TYPE "${last}")
if(error OR NOT kind STREQUAL "OBJECT")
  message(FATAL_ERROR "the last line is not a plain JSON object: '${last}' ${error}")
endif()
