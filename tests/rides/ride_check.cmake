# One ride of tests/rides, headless, and the outcome its name promises:
#   level<NN>-3stars   the level is won with three stars, the clear menu open
#   level<NN>-sea      lost by the water (reason 1), the fail menu open
#   level<NN>-hurdle   lost by a hurdle (reason 1), the fail menu open
#   level<NN>-timeout  lost when the time ran out (reason 0), the fail menu open
#   level<NN>-crash    lost by the rider's second throw-off (reason 1), no life left, the fail
#                      menu open
#   bonus<N>-clear     bonus level N (1 to 3, --bonus-level N) reaches its bay, the bonus clear
#                      menu open
# NN is the level's number from 01. No error may be logged and every event must find its button.
# A three-star ride must be one a person could play: no press shorter than 0.15 s and at most
# 4 events a second (from its first event to its last).
#   cmake -DPROGRAM=<motorbike> -DRIDE=<file> -DDATA_DIR=<scratch folder> -P ride_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
get_filename_component(name ${RIDE} NAME_WE)
if(name MATCHES "^level([0-9][0-9])-(3stars|sea|hurdle|timeout|crash)$")
  set(number ${CMAKE_MATCH_1})
  math(EXPR level "${number} - 1")
  set(what ${CMAKE_MATCH_2})
  set(start --level ${level})
elseif(name MATCHES "^bonus([1-3])-clear$")
  set(what clear)
  set(start --bonus-level ${CMAKE_MATCH_1})
else()
  message(FATAL_ERROR
          "${RIDE}: a ride is named level<NN>-<3stars|sea|hurdle|timeout|crash>.json or bonus<N>-clear.json")
endif()
# A level runs until its clock has run out and the fail menu is open (its limit from the one
# list of levels, plus the fail sequence); a bonus run has no clock and gets long enough to
# reach its bay.
if(what STREQUAL "clear")
  set(seconds 240)
else()
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../../assets/levels.json levels)
  string(JSON limit ERROR_VARIABLE bad GET "${levels}" levels ${level} timeLimit)
  if(bad)
    message(FATAL_ERROR "${name}: assets/levels.json has no level ${number} (${bad})")
  endif()
  math(EXPR seconds "${limit} + 4")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/playable.cmake)
if(what STREQUAL "3stars")
  check_playable(${RIDE} ${name} 4)
endif()
file(REMOVE_RECURSE "${DATA_DIR}")
mb_run_game(${name} outcome ${start} --ride ${RIDE} --max-seconds ${seconds} --data-dir ${DATA_DIR})
string(JSON result GET "${outcome}" outcome)
string(JSON stars GET "${outcome}" stars)
string(JSON reason GET "${outcome}" gameOverReason)
string(JSON screens GET "${outcome}" screens)
if(what STREQUAL "clear")
  set(want_result won)
  set(want_menu "BonusLevelClearMenu(Clone)")
elseif(what STREQUAL "3stars")
  set(want_result won)
  set(want_menu "LevelClearMenu(Clone)")
  if(NOT stars EQUAL 3)
    message(FATAL_ERROR "${name}: won with ${stars} stars, not 3\n${outcome}")
  endif()
else()
  set(want_result lost)
  set(want_menu "LevelFailMenu(Clone)")
  set(want_reason 1)
  if(what STREQUAL "timeout")
    set(want_reason 0)
  endif()
  if(NOT reason EQUAL want_reason)
    message(FATAL_ERROR "${name}: lost with reason ${reason}, not ${want_reason}\n${outcome}")
  endif()
  # Water and hurdle both lose with reason 1: the bike tells them apart, in the water below
  # the ground, at a hurdle on it.
  string(JSON height GET "${outcome}" bike position 1)
  if(what STREQUAL "sea" AND NOT height LESS 0)
    message(FATAL_ERROR "${name}: the bike is not in the water (height ${height})\n${outcome}")
  endif()
  if(what STREQUAL "hurdle" AND height LESS 0)
    message(FATAL_ERROR "${name}: the bike ended in the water, not at a hurdle\n${outcome}")
  endif()
  # Two crashes, the two lives: the rider thrown off twice, on the ground.
  if(what STREQUAL "crash")
    string(JSON crashes GET "${outcome}" bike crashes)
    string(JSON lives GET "${outcome}" LivesLeft)
    if(NOT crashes EQUAL 2 OR NOT lives EQUAL 0 OR height LESS 0)
      message(FATAL_ERROR "${name}: ${crashes} crashes, ${lives} lives left, height ${height}\n${outcome}")
    endif()
  endif()
endif()
if(NOT result STREQUAL want_result)
  message(FATAL_ERROR "${name}: the run ended ${result}, not ${want_result}\n${outcome}")
endif()
string(FIND "${screens}" "\"${want_menu}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${name}: ${want_menu} is not open (screens ${screens})\n${outcome}")
endif()
mb_expect_clean(${name} "${outcome}" "${outcome_log}")
