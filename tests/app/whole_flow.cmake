# The whole game from boot, as a player presses it (tests/app/whole_flow.json): main menu, play,
# the bike screen, the 3D level picker, level 1 won with three stars, next, level 2 lost at a
# hurdle, restart, pause, main menu. Then the store holds what the player earned, also for the
# next launch of the program.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<whole_flow.json> -DDATA_DIR=<scratch> -P whole_flow.cmake
file(REMOVE_RECURSE "${DATA_DIR}")

function(run_game out_var)
  execute_process(COMMAND ${PROGRAM} --headless --seed 1 --data-dir ${DATA_DIR} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "motorbike ${ARGN}: exit status ${rc}\n${err}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX MATCH "[^\n]*$" line "${out}")
  string(JSON errors ERROR_VARIABLE bad GET "${line}" errors)
  if(bad)
    message(FATAL_ERROR "motorbike ${ARGN}: no outcome line (${bad})\n${out}\n${err}")
  endif()
  if(NOT errors EQUAL 0)
    message(FATAL_ERROR "motorbike ${ARGN}: ${errors} errors logged\n${err}")
  endif()
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

# expect(<outcome line> <wanted value> <member path ...>)
function(expect line want)
  string(JSON got GET "${line}" ${ARGN})
  if(NOT got STREQUAL "${want}")
    string(REPLACE ";" "." name "${ARGN}")
    message(FATAL_ERROR "${name} is ${got}, expected ${want}\n${line}")
  endif()
endfunction()

# Level 1 pays the 14 coins its ride picks up, x 100, on top of the 2000 startup coins.
# As a phone player: the 3D level picker is tapped.
run_game(flow --set Platform=phone --ride ${RIDE} --max-seconds 53)
string(JSON missed LENGTH "${flow}" ride_errors)
if(NOT missed EQUAL 0)
  message(FATAL_ERROR "ride events missed their buttons\n${flow}")
endif()
expect("${flow}" 0 scene)
expect("${flow}" "MainMenu(Clone)" screens 0)
expect("${flow}" 1 UnlockLevels)
expect("${flow}" 3400 AvailableCredit)
expect("${flow}" 1 stored CurrentLevel)
expect("${flow}" 3 stored TotalStars)

# The next launch reads it back.
run_game(next --level 0 --max-seconds 0.5)
expect("${next}" 3 stored Stars)
expect("${next}" 1 stored UnlockLevels)
expect("${next}" 3400 stored AvailableCredit)
