// A level-sized toy-city scene built from primitives: roads, kerbs, grass, buildings, trees,
// ramps, hurdles, coins, a checkpoint, a parking bay, the sea, a police bike with its lamps, dust,
// smoke and boost flames, a sun with shadows and a chase camera. The render gallery shoots it and
// the render benchmark times it.
#pragma once

namespace mb::gallery {

struct ToyCityStats {
  int objects = 0;  // objects with a MeshRenderer
  int pointLights = 0;
  int emitters = 0;
};

// Builds the scene into the current scene (the caller resets the engine between scenes).
ToyCityStats BuildToyCity();

}  // namespace mb::gallery
