// CPU particle emitter for dust, smoke and boost flames: soft round sprites facing the camera,
// alpha-blended or additive. Particles live in world space (they stay behind a moving emitter)
// and are simulated in the emitter's Update, in game time, with or without a renderer.
//
// Game code switches emission with `emission.enabled`, sets `emission.rateOverTime` (particles
// per second) or `emission.rateOverDistance` (per world unit the emitter moves) and
// `startColor`; particles already alive keep their colour.
//
// In scene files:
//   {"type": "ParticleSystem", "emission": {"rateOverTime": 40}, "startColor": [0.8, 0.7, 0.5,
//   0.6],
//    "startSize": 0.4, "startSpeed": 1.5, "startLifetime": 0.8, "gravityModifier": -0.05,
//    "coneAngle": 25, "blend": "alpha"}
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {

enum class ParticleBlend { Alpha, Additive };
template <>
struct EnumNames<ParticleBlend> {
  static constexpr std::array<const char*, 2> names{"alpha", "additive"};
};

struct EmissionModule {
  bool enabled = true;
  float rateOverTime = 10;     // particles per second
  float rateOverDistance = 0;  // particles per world unit moved
  static void Reflect(Reflector& r);
};

struct Particle {
  Vector3 position{0};  // world units
  Vector3 velocity{0};  // world units per second
  float age = 0;        // seconds
  float lifetime = 1;   // seconds
  float size = 1;       // world units across at birth
  float spin = 0;       // degrees
  Color color;
};

class ParticleSystem : public Component {
  MB_COMPONENT(ParticleSystem)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  ~ParticleSystem() override;

  EmissionModule emission;
  Color startColor{1, 1, 1, 1};  // sRGB, alpha is opacity
  Color endColor{1, 1, 1, 0};    // multiplies startColor at the end of life (default: fade out)
  float startSize = 0.5f;        // world units
  float endSizeMultiplier = 2;   // size at the end of life, as a multiple of the start size
  float startSpeed = 1;          // world units per second along the emitter's forward cone
  float startLifetime = 1;       // seconds
  float randomness = 0.25f;      // share by which size, speed and lifetime vary
  float coneAngle = 20;          // degrees from the emitter's forward
  float radius = 0.05f;          // world units: particles start within this sphere
  float gravityModifier = 0;     // times 9.81 world units per second squared, down
  float drag = 0.5f;             // per second: velocity lost to the air
  int maxParticles = 300;
  ParticleBlend blend = ParticleBlend::Alpha;
  bool playOnAwake = true;
  bool lit = true;  // alpha particles take the sun and ambient; additive glow

  void Play();
  void Stop();   // stops emitting; live particles finish their lives
  void Clear();  // removes live particles
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  int particleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Advances by `deltaSeconds` (Update does this with the frame's game time).
  void Simulate(float deltaSeconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  float Random01();
  bool Spawn(const Vector3& at);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool havePrevious_ = false;
  Vector3 previousPosition_{0};
  float timeCarry_ = 0;      // fractional particles owed by the rate over time
  float distanceCarry_ = 0;  // and by the rate over distance
  uint32_t rng_ = 0;
};

}  // namespace mb
