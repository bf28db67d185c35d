# A replay started from the result menu's button inside the running game (not a fresh process)
# comes out as the run did: the ride is played, the replay button clicked once its menu shows,
# and the replay must end by itself in the same menu, awarding nothing again, with the bike as
# the run alone left it at the same time on the level's clock.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<tests/rides/levelNN-*.json> -DDATA_DIR=<scratch>
#         -P replay_menu_check.cmake
get_filename_component(name ${RIDE} NAME_WE)
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
mb_level_of_ride(${RIDE} level seconds)
file(REMOVE_RECURSE "${DATA_DIR}")

# When the run is decided; its menu is up a few seconds later, when the button is clicked.
mb_run_game("${name} (decided)" decided --level ${level} --max-seconds ${seconds} --ride ${RIDE}
            --until-decided --data-dir ${DATA_DIR}/decided)
string(JSON decidedAt GET "${decided}" unscaled_time)
string(REGEX REPLACE "\\..*" "" decidedAt "${decidedAt}")
math(EXPR click "${decidedAt} + 5")

file(READ ${RIDE} ride)
string(JSON count LENGTH "${ride}" events)
string(JSON ride SET "${ride}" events ${count} "{\"t\": ${click}, \"click\": \"ReplayButton\"}")
file(WRITE ${DATA_DIR}/with-replay.json "${ride}")

# The replayed level starts two frames after the click (the click's release, then the load), on
# the run's clock from its first frame: one frame more of the program's time puts both runs'
# ends at the same moment of the level.
math(EXPR total "${click} + ${seconds}")
mb_run_game("${name} (run)" run --level ${level} --max-seconds ${seconds} --ride ${RIDE}
            --data-dir ${DATA_DIR}/run)
mb_run_game("${name} (replayed)" replayed --level ${level} --max-seconds ${total}.0166667
            --ride ${DATA_DIR}/with-replay.json --data-dir ${DATA_DIR}/replayed)
mb_expect_clean("${name} (replayed)" "${replayed}" "${replayed_log}")

string(JSON screens GET "${replayed}" screens)
if(screens MATCHES "ReplayHud" OR NOT screens MATCHES "Level(Clear|Fail)Menu")
  message(FATAL_ERROR "${name}: the replay did not end in its run's menu\n${replayed}")
endif()
foreach(field bike stored Coins Score stars outcome)
  string(JSON a GET "${run}" ${field})
  string(JSON b GET "${replayed}" ${field})
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${name}: after the replay, ${field} is not what the run left\n"
                        "run:      ${a}\nreplayed: ${b}\n${replayed_log}")
  endif()
endforeach()
