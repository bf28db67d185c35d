# Output flags aimed at the store, its lock or a device, and broken level lists: each is refused
# with one line and the right exit status, and the store's file is left byte for byte.
#   cmake -DPROGRAM=<motorbike> -DASSETS=<assets folder> -DDATA_DIR=<scratch folder>
#         -P output_guards.cmake
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}/data")
set(data ${DATA_DIR}/data)
set(run ${PROGRAM} --headless --max-seconds 0.1 --data-dir ${data})

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)

# As mb_expect_exit, and a refusal (status 2) says so in one line.
function(expect name want_rc want_text)
  mb_expect_exit("${name}" ${want_rc} "${want_text}" ${ARGN})
  set(err "${mb_exit_err}")
  string(STRIP "${err}" stripped)
  string(FIND "${stripped}" "\n" newline)
  if(want_rc EQUAL 2 AND NOT newline EQUAL -1)
    message(FATAL_ERROR "${name}: more than one line on stderr\n${err}")
  endif()
endfunction()

# A first run makes the store; its bytes must survive every refused run below.
expect("first run" 0 "" ${run} --level 0)
file(SHA256 ${data}/prefs.sqlite before)

execute_process(COMMAND mkfifo ${DATA_DIR}/fifo RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkfifo failed")
endif()
set(path ${CMAKE_CURRENT_LIST_DIR}/autopilot_path.json)
set(record ${run} --level 0 --autopilot ${path} --record-ride)
set(shot ${PROGRAM} --offscreen --data-dir ${data} --level 0 --at 0 --screenshot)
expect("ride onto the store" 2 "--record-ride ${data}/prefs.sqlite: lies inside the data folder"
       ${record} ${data}/prefs.sqlite)
expect("ride onto the lock" 2 "lies inside the data folder" ${record} ${data}/motorbike.lock)
expect("ride by a way round" 2 "lies inside the data folder"
       ${record} ${data}/../data/./prefs.sqlite)
expect("ride onto a FIFO" 2 "--record-ride ${DATA_DIR}/fifo: is not a regular file"
       ${record} ${DATA_DIR}/fifo)
expect("ride onto a device" 2 "is not a regular file" ${record} /dev/null)
expect("ride onto a folder" 2 "is not a regular file" ${record} ${DATA_DIR})
expect("ride into no folder" 2 "is in no folder that exists" ${record} ${DATA_DIR}/no/such.json)
expect("screenshot onto the store" 2 "--screenshot ${data}/prefs.sqlite: lies inside the data"
       ${shot} ${data}/prefs.sqlite)
expect("screenshot onto a FIFO" 2 "is not a regular file" ${shot} ${DATA_DIR}/fifo)
expect("sounds into the data folder" 2 "--export-sounds ${data}/sounds: lies inside the data"
       ${run} --export-sounds ${data}/sounds)
expect("sounds onto a file" 2 "is not a folder" ${run} --export-sounds ${data}/../fifo)
file(SHA256 ${data}/prefs.sqlite after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "a refused output flag changed the store")
endif()
if(NOT EXISTS ${DATA_DIR}/fifo OR IS_DIRECTORY ${DATA_DIR}/fifo)
  message(FATAL_ERROR "the FIFO was replaced")
endif()

# Level lists the game cannot play: an asset folder like the shipped one but for levels.json.
set(assets ${DATA_DIR}/assets)
file(MAKE_DIRECTORY ${assets})
file(GLOB entries RELATIVE ${ASSETS} ${ASSETS}/*)
foreach(e ${entries})
  if(NOT e STREQUAL "levels.json")
    file(CREATE_LINK ${ASSETS}/${e} ${assets}/${e} SYMBOLIC)
  endif()
endforeach()
set(level "{\"template\": \"levels/level01\", \"title\": \"A\", \"timeLimit\": 60}")
file(WRITE ${assets}/levels.json "{\"levels\": [${level}], \"bonus\": []}")
set(custom ${CMAKE_COMMAND} -E env MOTORBIKE_ASSET_DIR=${assets} ${run})
expect("bonus level of an empty list" 1
       "--bonus-level 1: assets/levels.json lists 0 bonus level(s)" ${custom} --bonus-level 1)
expect("random bonus of an empty list" 1 "--bonus: assets/levels.json lists 0 bonus level(s)"
       ${custom} --bonus)
set(many "${level}")
foreach(i RANGE 1 100)
  string(APPEND many ", ${level}")
endforeach()
file(WRITE ${assets}/levels.json "{\"levels\": [${many}], \"bonus\": []}")
expect("101 levels" 1 "levels.json: /levels: 101 entries, at most 100" ${custom} --level 0)
