# The program as a careless player starts it: a second copy on the same data folder, a broken
# settings file in the data folder, bad --set values. Each must end as described, with its line.
#   cmake -DPROGRAM=<motorbike> -DDATA_DIR=<scratch folder> -P program_guards.cmake
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")
set(run ${PROGRAM} --headless --max-seconds 0.1 --data-dir ${DATA_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)

# flock(1) holds the folder's lock file while the second copy starts.
mb_expect_exit("second copy" 1 "another copy of the game is already using the data folder"
       flock ${DATA_DIR}/motorbike.lock ${run})
mb_expect_exit("bad --set value" 2 "--set MSAA: MSAA must be an integer 0 ... 16 (got 'abc')"
       ${run} --set MSAA=abc)
mb_expect_exit("unknown --set name" 2 "'Msaa' is not a setting of this game; did you mean 'MSAA'?"
       ${run} --set Msaa=4)
file(WRITE "${DATA_DIR}/settings.json" "{\"MSAA\": ")
mb_expect_exit("broken user settings" 0 "starting on the shipped settings" ${run})
mb_expect_exit("broken --settings file" 2 "settings: ${DATA_DIR}/settings.json: "
       ${run} --settings ${DATA_DIR}/settings.json)
