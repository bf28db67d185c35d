# A replay of a level run comes out as the run did. The ride is played headless with the
# player's inputs recorded (--record-ride), then the level is played again as a replay of that
# recording (--replay-of, the path the menus' replay button takes). The two outcome lines must be
# byte-equal but for what a replay leaves alone (the store: "AvailableCredit" and "stored"; the
# best run: "ghost") and the first run's own ride ("ride_errors", "ride_events_played"); and the
# replay writes nothing: its store stays empty and it keeps no best run.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<tests/rides/levelNN-*.json> -DDATA_DIR=<scratch>
#         -P replay_check.cmake
get_filename_component(name ${RIDE} NAME_WE)
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
mb_level_of_ride(${RIDE} level seconds)
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")

function(run what)
  mb_run_game("${name} (${what})" line --level ${level} --max-seconds ${seconds}
              --data-dir ${DATA_DIR}/${what} ${ARGN})
  string(JSON errors GET "${line}" errors)
  if(NOT errors EQUAL 0)
    message(FATAL_ERROR "${name} (${what}): ${errors} errors logged\n${line}\n${line_log}")
  endif()
  set(${what} "${line}" PARENT_SCOPE)
endfunction()

# The outcome line without the fields a replay does not share.
function(comparable line out)
  string(REGEX REPLACE "\"AvailableCredit\":-?[0-9]+," "" line "${line}")
  string(REGEX REPLACE "\"stored\":{[^{}]*}," "" line "${line}")
  string(REGEX REPLACE "\"ghost\":{[^{}]*({[^{}]*}[^{}]*)?}," "" line "${line}")
  string(REGEX REPLACE "\"ride_errors\":\\[[^]]*\\],\"ride_events_played\":[0-9]+," "" line
                       "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

run(run --ride ${RIDE} --record-ride ${DATA_DIR}/recorded.json)
run(replay --replay-of ${DATA_DIR}/recorded.json)
comparable("${run}" a)
comparable("${replay}" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "${name}: the replay's outcome differs from the run's\n"
                      "run:    ${run}\nreplay: ${replay}")
endif()
foreach(key AvailableCredit Stars UnlockLevels TotalStars CurrentLevel)
  string(JSON v GET "${replay}" stored ${key})
  if(NOT v EQUAL 0)
    message(FATAL_ERROR "${name}: the replay wrote ${key} = ${v} to the store\n${replay}")
  endif()
endforeach()
if(EXISTS ${DATA_DIR}/replay/ghosts)
  message(FATAL_ERROR "${name}: the replay kept a best run (${DATA_DIR}/replay/ghosts)")
endif()
