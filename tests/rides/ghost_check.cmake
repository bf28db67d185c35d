# The best run's ghost on a proof ride (a levelNN-3stars ride, won):
#   1. the ride won in a fresh data folder keeps its best run (ghosts/levelNN.ghost);
#   2. racing that best run (--ghost) along the same ride, the ghost rides inside the bike: at
#      several times, on the 20 Hz sample grid and between it, the ghost's root is within 1 cm
#      and 0.5 degrees of the bike's (the outcome's "ghost" "offset");
#   3. the ghost never changes the ride: the outcome lines with and without it are byte-equal
#      but for the "ghost" field;
#   4. a bad best-run file (truncated, of another version, 10 MB, a NaN position) is ignored
#      with one warning, and the level plays as it does without a ghost.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<tests/rides/levelNN-3stars.json> -DDATA_DIR=<scratch>
#         -P ghost_check.cmake
get_filename_component(name ${RIDE} NAME_WE)
if(NOT name MATCHES "^level([0-9][0-9])-3stars$")
  message(FATAL_ERROR "${RIDE}: a ghost check takes a won level ride (level<NN>-3stars.json)")
endif()
set(number ${CMAKE_MATCH_1})
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
mb_level_of_ride(${RIDE} level seconds)
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")

# Runs the ride headless in a fresh data folder `what`; sets `what` to the outcome line and
# `what_err` to stderr.
function(run what max)
  mb_run_game("${name} (${what})" line --level ${level} --ride ${RIDE} --max-seconds ${max}
              --data-dir ${DATA_DIR}/${what} ${ARGN})
  string(JSON errors GET "${line}" errors)
  if(NOT errors EQUAL 0)
    message(FATAL_ERROR "${name} (${what}): ${errors} errors logged\n${line}\n${line_log}")
  endif()
  set(${what} "${line}" PARENT_SCOPE)
  set(${what}_err "${line_log}" PARENT_SCOPE)
endfunction()

function(without_ghost line out)
  string(REGEX REPLACE "\"ghost\":{[^{}]*({[^{}]*}[^{}]*)?}," "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# 1. The best run.
run(plain ${seconds})
string(JSON result GET "${plain}" outcome)
set(best ${DATA_DIR}/plain/ghosts/level${number}.ghost)
if(NOT result STREQUAL "won" OR NOT EXISTS ${best})
  message(FATAL_ERROR "${name}: the ride did not win and keep a best run (${best})\n${plain}")
endif()
without_ghost("${plain}" expected)

# 2. The ghost's pose against the bike's, at times on the sample grid and between samples.
foreach(at 3 7.5167 12.3 15)
  run(at${at} ${at} --ghost ${best})
  string(JSON shown GET "${at${at}}" ghost shown)
  string(JSON metres ERROR_VARIABLE bad GET "${at${at}}" ghost offset metres)
  string(JSON degrees ERROR_VARIABLE bad2 GET "${at${at}}" ghost offset degrees)
  if(NOT shown OR bad OR bad2)
    message(FATAL_ERROR "${name} at ${at} s: no ghost drawn\n${at${at}}")
  endif()
  if(NOT metres LESS 0.01 OR NOT degrees LESS 0.5)
    message(FATAL_ERROR
            "${name} at ${at} s: the ghost is ${metres} m and ${degrees} degrees off the bike")
  endif()
endforeach()

# 3. The same ride with the ghost raced.
run(raced ${seconds} --ghost ${best})
without_ghost("${raced}" got)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "${name}: the ghost changed the ride\nwithout: ${plain}\nwith:    ${raced}")
endif()

# 4. Bad best-run files. The format: "MBGHOST", a version byte, then level, time, interval and
# count (4 bytes each), then the samples, each starting with its position (3 floats).
set(bad_files truncated version huge nan)
set(make_truncated "head -c 100 '${best}'")
set(make_version "printf 'MBGHOST\\377'; tail -c +9 '${best}'")
set(make_huge "head -c 10485760 /dev/zero")
set(make_nan "head -c 24 '${best}'; printf '\\000\\000\\300\\177'; tail -c +29 '${best}'")
foreach(kind ${bad_files})
  set(file ${DATA_DIR}/${kind}.ghost)
  execute_process(COMMAND sh -c "${make_${kind}}" OUTPUT_FILE ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: cannot make the ${kind} best-run file")
  endif()
  run(bad_${kind} ${seconds} --ghost ${file})
  string(REGEX MATCHALL "[^\n]*best run[^\n]*ignored[^\n]*" warnings "${bad_${kind}_err}")
  list(LENGTH warnings count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${name}: the ${kind} best-run file gave ${count} warnings, not one\n"
                        "${bad_${kind}_err}")
  endif()
  string(JSON raced_time TYPE "${bad_${kind}}" ghost time)
  without_ghost("${bad_${kind}}" got)
  if(NOT raced_time STREQUAL "NULL" OR NOT got STREQUAL expected)
    message(FATAL_ERROR "${name}: the ${kind} best-run file was raced or changed the ride\n"
                        "without: ${plain}\nwith:    ${bad_${kind}}")
  endif()
endforeach()
