/*
 * Simulates particles on the CPU. Each Update passes the frame's game time to Simulate, which
 * moves the living, removes the dead and then spawns what the emission rates owe. Emit calls Spawn
 * directly, so it works while emission is stopped. Two fractional carries and the previous
 * position link one step to the next.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/time.h"
#include "platform/render/render_world.h"

namespace mb {
namespace {
constexpr float kGravity = 9.81f;  // world units per second squared
// Emitters get their own random streams, so adding dust to a scene never changes the game's
// random numbers (rides stay reproducible).
uint32_t NextSeed() {
  // Shared by all emitters, so a seed depends on the order in which they awake.
  static uint32_t counter = 0x9e3779b9u;
  counter += 0x6d2b79f5u;
  // Setting the lowest bit keeps the seed from being 0, a state xorshift never leaves.
  return counter | 1u;
}
}  // namespace

void EmissionModule::Reflect(Reflector& r) {
  r.Field("enabled", &EmissionModule::enabled);
  r.Field("rateOverTime", &EmissionModule::rateOverTime);
  r.Field("rateOverDistance", &EmissionModule::rateOverDistance);
}

void ParticleSystem::Reflect(Reflector& r) {
  r.Field("emission", &ParticleSystem::emission);
  r.Field("startColor", &ParticleSystem::startColor);
  r.Field("endColor", &ParticleSystem::endColor);
  r.Field("startSize", &ParticleSystem::startSize);
  r.Field("endSizeMultiplier", &ParticleSystem::endSizeMultiplier);
  r.Field("startSpeed", &ParticleSystem::startSpeed);
  r.Field("startLifetime", &ParticleSystem::startLifetime);
  r.Field("randomness", &ParticleSystem::randomness);
  r.Field("coneAngle", &ParticleSystem::coneAngle);
  r.Field("radius", &ParticleSystem::radius);
  r.Field("gravityModifier", &ParticleSystem::gravityModifier);
  r.Field("drag", &ParticleSystem::drag);
  r.Field("maxParticles", &ParticleSystem::maxParticles);
  r.Field("blend", &ParticleSystem::blend);
  r.Field("playOnAwake", &ParticleSystem::playOnAwake);
  r.Field("lit", &ParticleSystem::lit);
  r.Method("Play", &ParticleSystem::Play);
  r.Method("Stop", &ParticleSystem::Stop);
  r.Method("Clear", &ParticleSystem::Clear);
  r.Method("Emit", &ParticleSystem::Emit);
}

ParticleSystem::~ParticleSystem() {
  detail::RenderWorld::Remove(detail::RenderWorld::Get().particles, this);
}

void ParticleSystem::Awake() {
  rng_ = NextSeed();
  playing_ = playOnAwake;
}
void ParticleSystem::OnEnable() {
  detail::RenderWorld::Add(detail::RenderWorld::Get().particles, this);
  // Forgets the old position, so an emitter moved while disabled does not lay a trail across the
  // gap.
  havePrevious_ = false;
}
void ParticleSystem::OnDisable() {
  detail::RenderWorld::Remove(detail::RenderWorld::Get().particles, this);
}
void ParticleSystem::OnDestroy() {
  detail::RenderWorld::Remove(detail::RenderWorld::Get().particles, this);
}

void ParticleSystem::Play() { playing_ = true; }
void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

float ParticleSystem::Random01() {
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
  return float(rng_ >> 8) / float(1u << 24);
}

bool ParticleSystem::Spawn(const Vector3& at) {
  // A negative limit counts as 0. False tells Simulate to stop spawning.
  if (int(particles_.size()) >= std::max(0, maxParticles)) return false;
  // With randomness 0.25, a value of 2 comes out between 1.5 and 2.5.
  auto vary = [&](float v) { return v * (1 + randomness * (Random01() * 2 - 1)); };
  // A direction inside the cone around the emitter's forward (uniform over the cap).
  float cosMax = std::cos(math::Clamp(coneAngle, 0, 180) * math::kDeg2Rad);
  // Equal steps in z cover equal areas of a sphere, which makes the spread uniform. An angle of 0
  // gives z = 1, straight ahead; 180 reaches -1, the whole sphere.
  float z = 1 - Random01() * (1 - cosMax);
  float phi = Random01() * 2 * math::kPi;
  // Rounding could take the difference just below 0, and its root would be NaN.
  float s = std::sqrt(std::max(0.0f, 1 - z * z));
  Vector3 local{s * std::cos(phi), s * std::sin(phi), z};
  Vector3 dir = transform().rotation() * local;
  // Each axis is drawn on its own, so start points fill a cube reaching `radius` from the centre
  // along the world axes.
  Vector3 jitter{Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1};
  Particle p;
  p.position = at + jitter * radius;
  p.velocity = dir * vary(startSpeed);
  // The floor keeps lifetimes positive even when randomness is above 1.
  p.lifetime = std::max(0.01f, vary(startLifetime));
  p.size = std::max(0.0f, vary(startSize));
  p.spin = Random01() * 360;
  p.color = startColor;
  particles_.push_back(p);
  return true;
}

void ParticleSystem::Emit(int count) {
  Vector3 at = transform().position();
  for (int i = 0; i < count; ++i) Spawn(at);
}

void ParticleSystem::Simulate(float dt) {
  // A paused step leaves the previous position alone, so movement during it counts in the next
  // step.
  if (dt <= 0) return;
  // 1. Age and move the living.
  const Vector3 gravity{0, -kGravity * gravityModifier, 0};
  // Exponential decay gives the same loss however time is cut into frames: drag 0.5 keeps about
  // 61% of the speed after one second.
  const float keep = std::exp(-std::max(0.0f, drag) * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
  }
  // Done before emission, so the places freed under maxParticles can be filled in this same step.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());

  // 2. Emit: the owed share of the rates, spread along the path the emitter moved.
  const Vector3 now = transform().position();
  const Vector3 before = havePrevious_ ? previousPosition_ : now;
  // Stored before the early return below, so distance covered while emission is off is not paid
  // out later.
  previousPosition_ = now;
  havePrevious_ = true;
  if (!playing_ || !emission.enabled) {
    timeCarry_ = distanceCarry_ = 0;
    return;
  }
  timeCarry_ += std::max(0.0f, emission.rateOverTime) * dt;
  distanceCarry_ += std::max(0.0f, emission.rateOverDistance) * glm::length(now - before);
  // Whole particles are born now and the fractions wait. At 40 per second and 60 frames per
  // second, 0.67 is owed after one frame and 1.33 after two: one is born and 0.33 stays.
  int count = int(timeCarry_) + int(distanceCarry_);
  timeCarry_ -= std::floor(timeCarry_);
  distanceCarry_ -= std::floor(distanceCarry_);
  for (int i = 0; i < count; ++i) {
    // Midpoints of equal parts of the path: two particles sit at 0.25 and 0.75.
    float t = (float(i) + 0.5f) / float(count);
    // When full, the rest are dropped, since the carries have already been reduced.
    if (!Spawn(math::Lerp(before, now, t))) break;
    // Those born earlier in the frame have already lived part of it.
    Particle& p = particles_.back();
    float head = (1 - t) * dt;
    // At t = 0.25 in a 0.02 s step the particle is already 0.015 s old. The cap at half its
    // lifetime keeps a long frame from creating particles that are already dead.
    p.age = std::min(head, p.lifetime * 0.5f);
    p.position += p.velocity * p.age;
  }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

}  // namespace mb
