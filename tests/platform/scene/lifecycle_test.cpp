// Callback order across ticks, Start rules, destroy timing, activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "journal.h"
#include "platform/core/log.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/scene/component.h"

namespace mb {
namespace {

using test::Journal;

// Records every callback as "<object>.<callback>".
class Recorder : public Component {
  MB_COMPONENT(Recorder)
 public:
  // Ping is registered by name so that SendMessage can reach it. The engine callbacks need no
  // entry here, being virtual overrides.
  static void Reflect(Reflector& r) {
    r.Field("label", &Recorder::label);
    r.Method("Ping", &Recorder::Ping);
  }
  std::string label;
  // Builds entries such as "A.Update" from the object's current name, which lets several recorders
  // share one journal and still be told apart.
  void Note(const char* what) { Journal().push_back(name() + "." + what); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnAnimatorIK(int) override { Note("OnAnimatorIK"); }
  void OnGUI() override { Note("OnGUI"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Ping() { Note("Ping"); }
};

class LifecycleTest : public test::EngineTest {
 protected:
  // The journal outlives a single test, so it is emptied here to let tests compare its whole
  // content.
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
  }
};

TEST_F(LifecycleTest, FirstTickOrder) {
  GameObject* o = GameObject::Create("A");
  o->AddComponent<Recorder>();
  // A 0.02 s frame runs exactly one physics step.
  Tick(1, 0.02f);
  // Awake and OnEnable are already noted when AddComponent returns, and the tick adds the rest.
  // The physics step comes between Start and Update, and the animator callback between Update and
  // LateUpdate.
  std::vector<std::string> expected{"A.Awake",  "A.OnEnable",     "A.Start",      "A.FixedUpdate",
                                    "A.Update", "A.OnAnimatorIK", "A.LateUpdate", "A.OnGUI"};
  EXPECT_EQ(Journal(), expected);
}

TEST_F(LifecycleTest, PhysicsStepsPerFrameFollowAccumulatedScaledTime) {
  GameObject::Create("A")->AddComponent<Recorder>();
  // Rows depend on each other, since unused time carries over. With a 0.02 s step, 0.01 gives no
  // step, the next 0.01 completes one, 0.05 gives two and leaves 0.01, and the next 0.05 makes
  // 0.06, which is three. The 1.0 s frame is cut to about 0.333, enough for 16 steps (0.32).
  // Reordering or inserting rows changes the expected counts.
  struct Case {
    float frame, scale;
    int steps;
  } cases[] = {{0.01f, 1, 0}, {0.01f, 1, 1}, {0.05f, 1, 2},
               {0.05f, 1, 3}, {1.0f, 1, 16},  // clamped to 1/3 s (+0.01 left over)
               {0.1f, 0, 0}};
  for (const Case& c : cases) {
    // The scale is set between ticks, so it already applies to the tick below. At scale 0 no game
    // time is added, and the remainder left by the previous row is too small for a step.
    Time::setTimeScale(c.scale);
    Journal().clear();
    Tick(1, c.frame);
    int steps = int(std::count(Journal().begin(), Journal().end(), "A.FixedUpdate"));
    EXPECT_EQ(steps, c.steps) << "frame " << c.frame << " scale " << c.scale;
  }
}

TEST_F(LifecycleTest, NoCallbackBeforeStartForComponentMadeMidTick) {
  // Made during Update: no LateUpdate or OnGUI this tick; Start at the next start point.
  class Spawner : public Component {
    MB_COMPONENT(Spawner)
   public:
    bool done = false;
    void Update() override {
      // Limits the spawner to one B, so the journal of the second tick is not mixed with the Awake
      // of another new object.
      if (done) return;
      done = true;
      GameObject::Create("B")->AddComponent<Recorder>();
    }
  };
  GameObject::Create("S")->AddComponent<Spawner>();
  Tick(1, 0.02f);
  std::vector<std::string> first{"B.Awake", "B.OnEnable"};
  EXPECT_EQ(Journal(), first);
  Journal().clear();
  Tick(1, 0.02f);
  // Stops the test here if fewer than two entries exist, as the indexing below would read out of
  // bounds.
  ASSERT_GE(Journal().size(), 2u);
  EXPECT_EQ(Journal()[0], "B.Start");
  // The 0.02 s frame is long enough for a physics step, which is why FixedUpdate directly follows
  // Start.
  EXPECT_EQ(Journal()[1], "B.FixedUpdate");
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActive) {
  GameObject* o = GameObject::Create("A");
  // Deactivated before the component is added, since AddComponent on an active object would wake
  // it at once.
  o->SetActive(false);
  o->AddComponent<Recorder>();
  Tick(2);
  EXPECT_TRUE(Journal().empty());
  o->SetActive(true);
  std::vector<std::string> woke{"A.Awake", "A.OnEnable"};
  EXPECT_EQ(Journal(), woke);
  Journal().clear();
  // Awake has already run, so switching off adds just OnDisable, and it does so without waiting
  // for a tick.
  o->SetActive(false);
  EXPECT_EQ(Journal(), std::vector<std::string>{"A.OnDisable"});
}

TEST_F(LifecycleTest, DisabledComponentGetsNoCallbacksButMessages) {
  GameObject* o = GameObject::Create("A");
  auto* r = o->AddComponent<Recorder>();
  r->setEnabled(false);
  // Drops what adding and disabling the component noted, leaving the journal to show whether the
  // ticks call anything.
  Journal().clear();
  Tick(2);
  EXPECT_TRUE(Journal().empty());
  // SendMessage returns the number of receivers. A disabled component on an active object still
  // counts as one, whereas the inactive object below gives 0.
  EXPECT_EQ(SendMessage(o, "Ping"), 1);
  EXPECT_EQ(Journal(), std::vector<std::string>{"A.Ping"});
  // An inactive object hears nothing.
  o->SetActive(false);
  Journal().clear();
  EXPECT_EQ(SendMessage(o, "Ping"), 0);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(LifecycleTest, DestroyAtEndOfFrameStillFoundAndCalledUntilThen) {
  class Killer : public Component {
    MB_COMPONENT(Killer)
   public:
    void Update() override {
      GameObject* victim = GameObject::Find("V");
      if (victim) Destroy(victim);
      // Looks the victim up again right after Destroy, in the same Update, to show that the object
      // stays in the scene until the end of the frame.
      foundAfterDestroy = GameObject::Find("V") != nullptr;
    }
    bool foundAfterDestroy = false;
  };
  GameObject* k = GameObject::Create("K");
  auto* killer = k->AddComponent<Killer>();
  GameObject::Create("V")->AddComponent<Recorder>();
  // Taken before the tick, so that its turning false afterwards shows the object is gone. A raw
  // pointer could not tell.
  Ref<GameObject> victim(GameObject::Find("V"));
  Tick(1, 0.02f);
  EXPECT_TRUE(killer->foundAfterDestroy);
  // V's own Update and LateUpdate still ran in the frame of its Destroy; OnDestroy after them.
  auto& j = Journal();
  // Gives the index of the first matching entry, or the journal's size if there is none. An absent
  // callback therefore sorts after each recorded one.
  auto pos = [&](const char* s) { return std::find(j.begin(), j.end(), s) - j.begin(); };
  EXPECT_LT(pos("V.LateUpdate"), pos("V.OnDestroy"));
  EXPECT_LT(pos("V.OnDestroy"), pos("V.OnGUI") + 1);  // no GUI after destroy
  EXPECT_EQ(std::count(j.begin(), j.end(), "V.OnGUI"), 0);
  EXPECT_FALSE(victim);
  EXPECT_EQ(GameObject::Find("V"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyCountsGameTime) {
  GameObject* o = GameObject::Create("A");
  Ref<GameObject> ref(o);
  // The delay is spent in scaled time: 0.9 s passes, then 5 s at scale 0 add nothing, then 0.2 s
  // brings the total to 1.1 s, past the 1.0 s limit.
  Destroy(o, 1.0f);
  Run(0.9f);
  EXPECT_TRUE(ref);
  Time::setTimeScale(0);
  Run(5.0f);
  EXPECT_TRUE(ref);  // frozen time: still there
  Time::setTimeScale(1);
  Run(0.2f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, HandleToDestroyedComponentReadsAbsentAndCallIsLoggedNoOp) {
  GameObject* o = GameObject::Create("A");
  Ref<Recorder> ref(o->AddComponent<Recorder>());
  Destroy(o);
  Tick();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  // Capturing starts after the object is gone, so the single error counted below comes from the
  // call through the dead handle.
  LogCapture log;
  Journal().clear();
  ref.Call(&Recorder::Ping);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// A scene teardown frees every object at once: destroys still queued for them (by game code
// before the teardown, or by an OnDestroy during it) must not be processed after the free.
TEST_F(LifecycleTest, TeardownWithQueuedDestroysCallsOnDestroyOnceAndFreesOnce) {
  class DropsOther : public Component {
    MB_COMPONENT(DropsOther)
   public:
    void OnDestroy() override {
      // Queues a destroy while the teardown is already running. The lookup is checked for null
      // because B may no longer be found by the time A's OnDestroy runs.
      if (GameObject* other = GameObject::Find("B")) Destroy(other->GetComponent<Recorder>());
    }
  };
  GameObject::Create("A")->AddComponent<DropsOther>();
  GameObject::Create("B")->AddComponent<Recorder>();
  GameObject* c = GameObject::Create("C");
  c->AddComponent<Recorder>();
  // Lets the objects go through a normal frame first. The journal is then cleared, so the counts
  // below cover the teardown alone.
  Tick();
  Journal().clear();
  Destroy(c);  // queued for the end of a frame that never comes
  Engine::Get().Reset();
  auto& j = Journal();
  // C was queued before the teardown and B during it. A count of 0 would mean a lost callback, and
  // 2 would mean that the queue was worked through again after the teardown had handled the
  // object.
  EXPECT_EQ(std::count(j.begin(), j.end(), "C.OnDestroy"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "B.OnDestroy"), 1);
}

}  // namespace
}  // namespace mb
