/*
 * Hands out the promoted games in turn from a fixed table, using one index shared by the whole
 * process.
 */
#include "platform/sdk/house_games.h"

#include <array>
#include <cstddef>

namespace mb {

namespace {
constexpr std::array<HouseGame, 4> kGames{{
    {"Monster Truck Mayhem", "Crush the toy city in a giant truck!", "com.toycity.monstertruck"},
    {"Harbour Boat Rush", "Race the ferries across the bay.", "com.toycity.boatrush"},
    {"Sky Copter Rescue", "Fly, hover, save the day.", "com.toycity.skycopter"},
    {"Tiny Kart Grand Prix", "Drift through forty crazy tracks.", "com.toycity.kartgp"},
}};
size_t& NextIndex() {
  static size_t next = 0;
  return next;
}
}  // namespace

const HouseGame& NextHouseGame() {
  size_t& i = NextIndex();
  // With 4 games the fifth call gives the first again. The table is static, so the reference stays
  // valid.
  const HouseGame& g = kGames[i % kGames.size()];
  ++i;
  return g;
}

void ResetHouseGames() { NextIndex() = 0; }

}  // namespace mb
