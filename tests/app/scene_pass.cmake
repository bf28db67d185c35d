# One scene of the shipped game, headless, for a few seconds: it must load, run every frame and
# log no error on the way. Fails with the program's own message otherwise.
#   cmake -DPROGRAM=<motorbike> -DSCENE=<file> -DDATA_DIR=<scratch folder> -P scene_pass.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
set(seconds 3)
file(REMOVE_RECURSE "${DATA_DIR}")
mb_run_game(${SCENE} outcome --scene-file ${SCENE} --max-seconds ${seconds} --data-dir ${DATA_DIR})
string(JSON frames GET "${outcome}" frames)
math(EXPR expected "${seconds} * 60")
if(NOT frames EQUAL expected)
  message(FATAL_ERROR "${SCENE}: ran ${frames} frames of ${expected}\n${outcome_log}")
endif()
mb_expect_clean(${SCENE} "${outcome}" "${outcome_log}")
