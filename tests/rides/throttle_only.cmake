# No level past the first is won by holding the throttle alone: for every level of the one list
# from the second on, a headless ride that presses "BikeAccelForward" and never lets go must not
# end won. Levels added to assets/levels.json are covered without touching this file.
#   cmake -DPROGRAM=<motorbike> -DDATA_DIR=<scratch folder> -P throttle_only.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../../assets/levels.json list)
string(JSON count LENGTH "${list}" levels)
if(count LESS 2)
  message(FATAL_ERROR "assets/levels.json lists ${count} levels: nothing past the first to check")
endif()
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")
set(ride ${DATA_DIR}/throttle.json)
file(WRITE ${ride} [=[{"description": "Full throttle from the start, nothing else.",
 "events": [{"t": 0.3, "press": "BikeAccelForward"}]}]=])
math(EXPR last "${count} - 1")
cmake_policy(SET CMP0054 NEW)
set(winners "")
foreach(level RANGE 1 ${last})
  string(JSON limit GET "${list}" levels ${level} timeLimit)
  math(EXPR seconds "${limit} + 2")
  math(EXPR number "${level} + 1")
  mb_run_game("level ${number}" outcome --level ${level} --ride ${ride} --max-seconds ${seconds}
              --data-dir ${DATA_DIR}/level${number})
  string(JSON result GET "${outcome}" outcome)
  message(STATUS "level ${number}: ${result}")
  if(result STREQUAL "won")
    list(APPEND winners ${number})
  endif()
endforeach()
if(winners)
  message(FATAL_ERROR "holding only the throttle wins level(s) ${winners}")
endif()
