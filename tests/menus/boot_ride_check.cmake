# The whole game from boot, as a phone player (touches pick the 3D levels), by button names:
# rides/boot-buy-bike-level2.json wins level 1 on the police bike (five coins: 500 credit), buys
# the Sport Bike, whose price is the welcome gift, and wins level 2 on it. The outcome must show the new bike
# in play, in the game state and in the store, with nothing logged as an error and every ride
# event finding its target.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<file> -DDATA_DIR=<scratch folder> -P boot_ride_check.cmake
file(REMOVE_RECURSE "${DATA_DIR}")
execute_process(
  COMMAND ${PROGRAM} --headless --set Platform=phone --ride ${RIDE} --max-seconds 62 --seed 1
          --data-dir ${DATA_DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${err}")
endif()
string(STRIP "${out}" out)
string(REGEX MATCH "[^\n]*$" outcome "${out}")
string(JSON result ERROR_VARIABLE bad GET "${outcome}" outcome)
if(bad)
  message(FATAL_ERROR "no outcome line (${bad})\n${out}\n${err}")
endif()
macro(expect path want)
  string(REPLACE " " ";" keys "${path}")
  string(JSON got GET "${outcome}" ${keys})
  if(NOT "${got}" STREQUAL "${want}")
    message(FATAL_ERROR "${path}: ${got}, expected ${want}\n${outcome}")
  endif()
endmacro()
expect("outcome" "won")
expect("scene" "1")
expect("CurrentLevel" "1")
expect("stars" "3")
expect("CurrentCharacter" "1")
expect("stored CurrentCharacter" "1")
expect("bike name" "SportBike")
expect("stored UnlockLevels" "2")
expect("errors" "0")
# The purchase spent the welcome gift: what is left is level 1's 500 and level 2's credit.
string(JSON score GET "${outcome}" Score)
math(EXPR left "${score} + 500")
expect("stored AvailableCredit" "${left}")
string(JSON rideErrors LENGTH "${outcome}" ride_errors)
if(NOT rideErrors EQUAL 0)
  message(FATAL_ERROR "${rideErrors} ride events missed\n${outcome}")
endif()
