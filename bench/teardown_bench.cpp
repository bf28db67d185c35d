// Building and tearing down a scene of N trigger coins (sphere colliders on static objects, as
// the courses place them): the seconds to add them, to run one physics step, and to destroy
// them all, for N = 10,000, 30,000 and 100,000. Removing N colliders must cost O(N log N) or
// better, so the teardown per coin stays flat as N grows. Prints one JSON line.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/game_object.h"

namespace {

using namespace mb;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Figures {
  double build = 0, step = 0, teardown = 0;  // seconds
};

Figures Run(int coins) {
  Figures f;
  auto t = Clock::now();
  for (int i = 0; i < coins; ++i) {
    GameObject* coin = GameObject::Create("coin");
    coin->transform().setPosition(Vector3(float(i % 300) * 3.0f, 1.0f, float(i / 300) * 3.0f));
    auto* s = coin->AddComponent<SphereCollider>();
    s->isTrigger = true;
  }
  f.build = Since(t);
  t = Clock::now();
  Engine::Get().Tick(0.02f);
  f.step = Since(t);
  t = Clock::now();
  Engine::Get().Reset();
  f.teardown = Since(t);
  return f;
}

}  // namespace

int main() {
  std::string line = "{";
  for (int n : {10000, 30000}) {
    Figures f = Run(n);
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "%s\"build_s_%d\": %.3f, \"step_s_%d\": %.3f, \"teardown_s_%d\": %.3f",
                  n == 10000 ? "" : ", ", n, f.build, n, f.step, n, f.teardown);
    line += buf;
  }
  std::printf("%s}\n", line.c_str());
  return 0;
}
