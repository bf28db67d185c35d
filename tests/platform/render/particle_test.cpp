// Particle emission switched and rated by game code, start colour, lifetime, gravity and caps.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace mb {
namespace {

// Runs an emitter through game time and counts the particles alive afterwards. Make adds a system
// to a new object with the rate and lifetime given, and each test then changes settings between
// calls to Run or Tick, which advance the simulation.
class ParticleTest : public test::EngineTest {
 protected:
  // Zero randomness keeps the counts predictable, and the default lifetime of 5 seconds outlasts
  // the runs here, so the living count equals the number emitted.
  ParticleSystem* Make(float rate, float lifetime = 5) {
    GameObject* o = GameObject::Create("Dust");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = rate;
    ps->startLifetime = lifetime;
    ps->randomness = 0;
    return ps;
  }
};

TEST_F(ParticleTest, RateOverTimeEmitsThatManyPerSecondOfGameTime) {
  ParticleSystem* ps = Make(50);
  Run(1.0f);
  EXPECT_NEAR(ps->particleCount(), 50, 1);
  Time::setTimeScale(0);
  Run(1.0f);
  EXPECT_NEAR(ps->particleCount(), 50, 1) << "paused game time emits nothing";
  Time::setTimeScale(1);
}

TEST_F(ParticleTest, EmissionOffStopsNewParticlesAndTheOldOnesDie) {
  ParticleSystem* ps = Make(40, 0.5f);
  Run(0.4f);
  EXPECT_GT(ps->particleCount(), 10);
  ps->emission.enabled = false;
  // Longer than the 0.5 second lifetime, so even a particle born just before the switch has died.
  Run(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->emission.enabled = true;
  ps->emission.rateOverTime = 0;
  Run(0.5f);
  EXPECT_EQ(ps->particleCount(), 0) << "rate 0 emits nothing";
}

TEST_F(ParticleTest, RateOverDistanceFollowsTheEmitter) {
  ParticleSystem* ps = Make(0);
  ps->emission.rateOverDistance = 4;  // per world unit
  Tick();
  // Each step of 0.1 units earns 0.4 of a particle, so the fraction must carry over between ticks:
  // 30 steps make 3 units and 12 particles.
  for (int i = 0; i < 30; ++i) {
    ps->transform().Translate({0, 0, 0.1f}, Space::World);
    Tick();
  }
  EXPECT_NEAR(ps->particleCount(), 12, 1);  // 3 world units
  // Spread along the path, not piled at the end.
  float minZ = 100, maxZ = -100;
  for (const Particle& p : ps->particles()) {
    minZ = std::min(minZ, p.position.z);
    maxZ = std::max(maxZ, p.position.z);
  }
  EXPECT_GT(maxZ - minZ, 2.0f);
}

TEST_F(ParticleTest, StartColourIsTakenAtBirth) {
  ParticleSystem* ps = Make(20);
  ps->startColor = {1, 0, 0, 1};
  Run(0.5f);
  int reds = ps->particleCount();
  ps->startColor = {0, 0, 1, 1};
  Run(0.5f);
  int blues = 0;
  for (const Particle& p : ps->particles()) blues += p.color.b == 1 ? 1 : 0;
  EXPECT_EQ(ps->particleCount() - blues, reds);
  EXPECT_GT(blues, 5);
}

TEST_F(ParticleTest, GravityDragCapAndStop) {
  ParticleSystem* ps = Make(1000);
  ps->maxParticles = 25;
  ps->gravityModifier = 1;
  ps->startSpeed = 0;
  ps->drag = 0;
  Run(0.5f);
  // Uncapped, this would be about 500. The cap fills early and nothing dies, so all 25 have fallen
  // for most of the run.
  EXPECT_EQ(ps->particleCount(), 25);
  for (const Particle& p : ps->particles()) EXPECT_LT(p.velocity.y, -1);
  ps->Stop();
  ps->Clear();
  Run(0.2f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  // Emit works on a stopped system too.
  ps->Emit(3);
  EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticleTest, EmitterSettingsFromJson) {
  RegisterRenderTypes();
  LoadScene(R"({"objects": [{"name": "Flame", "components": [{"type": "ParticleSystem",
    "emission": {"enabled": false, "rateOverTime": 50}, "startColor": [1, 0.7, 0.2, 1],
    "blend": "additive", "startLifetime": 0.3}]}]})");
  auto* ps = GameObject::Find("Flame")->GetComponent<ParticleSystem>();
  EXPECT_FALSE(ps->emission.enabled);
  EXPECT_EQ(ps->emission.rateOverTime, 50);
  EXPECT_EQ(ps->blend, ParticleBlend::Additive);
  // Were emission on, about 15 particles would be alive by now.
  Run(0.5f);
  EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
}  // namespace mb
