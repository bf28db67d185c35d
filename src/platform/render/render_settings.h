// The look of the world around the objects: sky gradient and sun disc, hemisphere ambient, fog
// and exposure. Defaults give the game's sunny toy-city day; a RenderEnvironment component in a
// scene sets its own values while it is enabled. Colours are sRGB.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

struct Environment {
  Color skyTop{0.16f, 0.42f, 0.86f, 1};        // zenith
  Color skyHorizon{0.74f, 0.86f, 0.97f, 1};    // horizon, also the fog colour
  Color groundColor{0.55f, 0.6f, 0.62f, 1};    // below the horizon, seen from high up
  float sunDiscSize = 1.6f;                    // degrees across
  Color ambientSky{0.62f, 0.74f, 0.94f, 1};    // light from above
  Color ambientGround{0.62f, 0.52f, 0.4f, 1};  // warm bounce from below
  float ambientIntensity = 0.55f;
  bool fog = true;
  float fogStart = 60;  // world units from the camera
  float fogEnd = 240;   // fully the horizon colour
  float exposure = 1.0f;
  float shadowDistance = 60;  // world units from the camera that shadows cover

  static void Reflect(Reflector& r);
};

class RenderSettings {
 public:
  static Environment& current();
  static void Reset();  // back to the defaults
};

// Sets RenderSettings while enabled (the defaults come back when it is disabled or destroyed).
class RenderEnvironment : public Component {
  MB_COMPONENT(RenderEnvironment)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  Environment environment;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace mb
