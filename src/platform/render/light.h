// Lights. One directional light (the sun: the first enabled one) lights the whole scene and casts
// soft shadows; point lights (lamps, police lights, brake lights) add colour within their range.
// Up to 8 point lights light a frame: those nearest the camera. `enabled` (Component) switches a
// light, `intensity` dims it (brake lights ramp it). In scene files the kind is "lightType"
// ("directional" or "point"), since "type" names the component.
#pragma once

#include <array>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

enum class LightType { Directional, Point };
enum class LightShadows { None, Soft };
template <>
struct EnumNames<LightType> {
  static constexpr std::array<const char*, 2> names{"directional", "point"};
};
template <>
struct EnumNames<LightShadows> {
  static constexpr std::array<const char*, 2> names{"none", "soft"};
};

class Light : public Component {
  MB_COMPONENT(Light)
 public:
  static constexpr int kAwakeOrder = -100;
  static constexpr int kMaxPointLights = 8;
  static void Reflect(Reflector& r);
  ~Light() override;

  LightType type = LightType::Point;
  Color color{1, 0.96f, 0.88f, 1};  // sRGB
  float intensity = 1;
  float range = 10;  // point lights: world units to where the light has faded out
  LightShadows shadows = LightShadows::None;  // directional only
  float shadowStrength = 0.75f;               // 0 no shadow ... 1 black

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace mb
