# The whole game from boot, as a phone player (touches pick the 3D levels), by button names:
# rides/boot-buy-bike-level2.json wins level 1 on the police bike (five coins: 500 credit), buys
# the Sport Bike, whose price is the welcome gift, and wins level 2 on it. The outcome must show the new bike
# in play, in the game state and in the store, with nothing logged as an error and every ride
# event finding its target.
#   cmake -DPROGRAM=<motorbike> -DRIDE=<file> -DDATA_DIR=<scratch folder> -P boot_ride_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_game.cmake)
file(REMOVE_RECURSE "${DATA_DIR}")
mb_run_game(boot-ride outcome --set Platform=phone --ride ${RIDE} --max-seconds 62
            --data-dir ${DATA_DIR})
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
# The purchase spent the welcome gift: what is left is level 1's 500 and level 2's credit.
string(JSON score GET "${outcome}" Score)
math(EXPR left "${score} + 500")
expect("stored AvailableCredit" "${left}")
mb_expect_clean(boot-ride "${outcome}" "${outcome_log}")
