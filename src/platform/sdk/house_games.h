// The studio's other games, which the stand-in ads promote.
#pragma once

namespace mb {

struct HouseGame {
  const char* title;
  const char* tagline;
  const char* package;  // its store package identifier (the promotion feed lists it too)
};

// Round-robin through the list, one per shown ad.
const HouseGame& NextHouseGame();
void ResetHouseGames();

}  // namespace mb
