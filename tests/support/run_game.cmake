# What every ride harness does with the program: run it headless, check the exit status, take
# its outcome line. include() it, then:
#   mb_run_game(<label> <out_var> <arguments...>)
# runs ${PROGRAM} --headless --seed 1 <arguments...>; a non-zero exit status or a run with no
# outcome line fails with <label> and the program's messages. <out_var> gets the outcome line,
# <out_var>_log what the program wrote to stderr.
#   mb_expect_clean(<label> <outcome line> <log>)
# fails when the run logged an error or a ride event found no button.
function(mb_run_game label out_var)
  execute_process(COMMAND ${PROGRAM} --headless --seed 1 ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: exit status ${rc}\n${err}")
  endif()
  string(STRIP "${out}" out)
  string(REGEX MATCH "[^\n]*$" line "${out}")
  string(JSON frames ERROR_VARIABLE bad GET "${line}" frames)
  if(bad)
    message(FATAL_ERROR "${label}: no outcome line (${bad})\n${out}\n${err}")
  endif()
  set(${out_var} "${line}" PARENT_SCOPE)
  set(${out_var}_log "${err}" PARENT_SCOPE)
endfunction()

# mb_expect_exit(<label> <exit status> <text> <command...>): runs the command and fails unless it
# ends with that status and its stderr holds the text; mb_exit_err gets its stderr.
function(mb_expect_exit label want_rc want_text)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL want_rc)
    message(FATAL_ERROR "${label}: exit status ${rc}, expected ${want_rc}\n${err}")
  endif()
  string(FIND "${err}" "${want_text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${label}: stderr lacks \"${want_text}\"\n${err}")
  endif()
  set(mb_exit_err "${err}" PARENT_SCOPE)
endfunction()

# mb_level_of_ride(<ride file> <level_var> <seconds_var>): the zero-based level a
# level<NN>-*.json ride plays, and its time limit plus 4 s (long enough for any end of it).
function(mb_level_of_ride ride level_var seconds_var)
  get_filename_component(name ${ride} NAME_WE)
  if(NOT name MATCHES "^level([0-9][0-9])-")
    message(FATAL_ERROR "${ride}: a level ride is named level<NN>-*.json")
  endif()
  math(EXPR level "${CMAKE_MATCH_1} - 1")
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../assets/levels.json levels)
  string(JSON limit GET "${levels}" levels ${level} timeLimit)
  math(EXPR seconds "${limit} + 4")
  set(${level_var} ${level} PARENT_SCOPE)
  set(${seconds_var} ${seconds} PARENT_SCOPE)
endfunction()

function(mb_expect_clean label line log)
  string(JSON errors GET "${line}" errors)
  string(JSON rideErrors ERROR_VARIABLE none LENGTH "${line}" ride_errors)
  if(none)
    set(rideErrors 0)
  endif()
  if(NOT errors EQUAL 0 OR NOT rideErrors EQUAL 0)
    message(FATAL_ERROR
            "${label}: ${errors} errors logged, ${rideErrors} ride events missed\n${line}\n${log}")
  endif()
endfunction()
