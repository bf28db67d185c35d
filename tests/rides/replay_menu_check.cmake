# A replay started from the result menu's button inside the running game (not a fresh process)
# comes out as the run did: the ride is played, the replay button clicked once its menu shows,
# and the replay must end by itself in the same menu with the bike where the run left it, having
# awarded nothing again.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<tests/rides/levelNN-*.json> -DDATA_DIR=<scratch>
#         -P replay_menu_check.cmake
get_filename_component(name ${RIDE} NAME_WE)
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
mb_level_of_ride(${RIDE} level seconds)
file(REMOVE_RECURSE "${DATA_DIR}")
file(READ ${RIDE} ride)

# The click comes 4 s after the ride's last event, when the run's menu is up.
string(JSON count LENGTH "${ride}" events)
math(EXPR last "${count} - 1")
string(JSON lastTime GET "${ride}" events ${last} t)
string(REGEX REPLACE "\\..*" "" lastTime "${lastTime}")
math(EXPR click "${lastTime} + 4")
math(EXPR total "${click} + ${seconds}")
string(JSON ride SET "${ride}" events ${count} "{\"t\": ${click}, \"click\": \"ReplayButton\"}")
file(WRITE ${DATA_DIR}/with-replay.json "${ride}")

mb_run_game("${name} (run)" run --level ${level} --max-seconds ${total} --ride ${RIDE}
            --data-dir ${DATA_DIR}/run)
mb_run_game("${name} (replayed)" replayed --level ${level} --max-seconds ${total}
            --ride ${DATA_DIR}/with-replay.json --data-dir ${DATA_DIR}/replayed)
mb_expect_clean("${name} (replayed)" "${replayed}" "${replayed_log}")

string(JSON screens GET "${replayed}" screens)
if(screens MATCHES "ReplayHud" OR NOT screens MATCHES "Level(Clear|Fail)Menu")
  message(FATAL_ERROR "${name}: the replay did not end in its run's menu\n${replayed}")
endif()
# The bike where it came to rest (its engine's revolutions keep fading as long as the run goes).
foreach(field "bike;position" "bike;yaw" "bike;crashes" stored Coins Score stars outcome)
  string(JSON a GET "${run}" ${field})
  string(JSON b GET "${replayed}" ${field})
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${name}: after the replay, ${field} is not what the run left\n"
                        "run:      ${a}\nreplayed: ${b}\n${replayed_log}")
  endif()
endforeach()
