# One scene of the shipped game, headless, for a few seconds: it must load, run every frame and
# log no error on the way. Fails with the program's own message otherwise.
#   cmake -DPROGRAM=<motorbike> -DSCENE=<file> -DDATA_DIR=<scratch folder> -P scene_pass.cmake
set(seconds 3)
file(REMOVE_RECURSE "${DATA_DIR}")
execute_process(
  COMMAND ${PROGRAM} --headless --scene-file ${SCENE} --max-seconds ${seconds} --seed 1
          --data-dir ${DATA_DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCENE}: exit status ${rc}\n${err}")
endif()
string(STRIP "${out}" out)
string(REGEX MATCH "[^\n]*$" outcome "${out}")
string(JSON frames ERROR_VARIABLE bad GET "${outcome}" frames)
if(bad)
  message(FATAL_ERROR "${SCENE}: no outcome line (${bad})\n${out}\n${err}")
endif()
string(JSON errors GET "${outcome}" errors)
math(EXPR expected "${seconds} * 60")
if(NOT frames EQUAL expected)
  message(FATAL_ERROR "${SCENE}: ran ${frames} frames of ${expected}\n${err}")
endif()
if(NOT errors EQUAL 0)
  message(FATAL_ERROR "${SCENE}: ${errors} errors logged\n${out}\n${err}")
endif()
