// Delayed calls, messages, routines, time rules and scene switches.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/loop/routine.h"
#include "platform/loop/scene_manager.h"
#include "test_components.h"

namespace mb {
namespace {

class Timed : public Component {
  MB_COMPONENT(Timed)
 public:
  // Invoke and SendMessage find methods by these strings. A name missing here is an error at run
  // time, not at compile time.
  static void Reflect(Reflector& r) {
    r.Method("GameOver", &Timed::GameOver);
    r.Method("Add", &Timed::Add);
    r.Method("Wait", &Timed::Wait);
  }
  int gameOvers = 0;
  int total = 0;
  std::vector<std::string> steps;
  // Start at -1, a value no physics step would store, so a test can tell that FixedUpdate did not
  // run.
  float stepDelta = -1, stepTime = -1, stepFixed = -1;
  bool pause = false;
  void GameOver() { ++gameOvers; }
  void Add(int n) { total += n; }
  // Keeps the clock as seen from inside the latest physics step, for comparison with what Time
  // reports after the tick.
  void FixedUpdate() override {
    stepDelta = Time::deltaTime();
    stepTime = Time::time();
    stepFixed = Time::fixedTime();
  }
  // Passes through each kind of wait in turn and notes a step after each, so the length of steps
  // tells which wait the routine is held at.
  Routine Wait() {
    steps.push_back("begin");
    co_await WaitForSeconds(1.0f);
    steps.push_back("after 1 s");
    co_await NextFrame();
    steps.push_back("next frame");
    // The predicate reads total through this, so a test can release the routine by changing the
    // component from outside.
    co_await WaitUntil([this] { return total >= 3; });
    steps.push_back("until");
    // Holds Wait until Child has run to its end, including Child's own half second. "end" must
    // therefore follow "child end".
    co_await Child();
    steps.push_back("end");
  }
  Routine Child() {
    steps.push_back("child");
    co_await WaitForSeconds(0.5f);
    steps.push_back("child end");
  }
};

class TimingTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    test::RegisterTestTypes();
    // Timed is local to this file, so the shared registration above does not cover it.
    Timed::StaticType();
  }
};

TEST_F(TimingTest, InvokeCountsGameTimeAndFreezesAtTimeScaleZero) {
  auto* t = GameObject::Create("T")->AddComponent<Timed>();
  Tick();
  // Due after 1.0 s of game time: 0.9 s runs, 3 s at scale 0 add nothing, and the final 0.2 s
  // reaches 1.1 s.
  t->Invoke("GameOver", 1.0f);
  Run(0.9f);
  EXPECT_EQ(t->gameOvers, 0);
  Time::setTimeScale(0);
  Run(3.0f);
  EXPECT_EQ(t->gameOvers, 0);
  Time::setTimeScale(1);
  Run(0.2f);
  EXPECT_EQ(t->gameOvers, 1);
}

TEST_F(TimingTest, InvokeFiresWhileDisabledAndIsDroppedWithItsComponent) {
  GameObject* o = GameObject::Create("T");
  auto* t = o->AddComponent<Timed>();
  t->Invoke("GameOver", 0.1f);
  t->setEnabled(false);
  Run(0.2f);
  EXPECT_EQ(t->gameOvers, 1);
  t->Invoke("GameOver", 0.1f);
  // The second call is still pending when its owner is destroyed. From here on t must not be read,
  // which is why the test checks no counter after it.
  Destroy(o);
  Run(0.2f);  // no crash, nothing called
  LogCapture log;
  // No tick follows, so the unknown name has to be reported by Invoke itself and not when the
  // delay runs out.
  GameObject::Create("U")->AddComponent<Timed>()->Invoke("NoSuchMethod", 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no method 'NoSuchMethod'"));
}

TEST_F(TimingTest, MessagesByNameWithArgumentsAndUnknownNames) {
  GameObject* o = GameObject::Create("T");
  auto* t = o->AddComponent<Timed>();
  EXPECT_EQ(SendMessage(o, "Add", 2), 1);
  EXPECT_EQ(SendMessage(o, "Add", 1.0f), 1);  // a whole float fits an int parameter
  EXPECT_EQ(t->total, 3);
  LogCapture log;
  // The result is still 1: it counts components that have the method, even if the argument does
  // not fit and the method is not run. The total stays at 2 + 1 = 3.
  EXPECT_EQ(SendMessage(o, "Add", "text"), 1);
  EXPECT_EQ(t->total, 3);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "takes an int argument"));
  EXPECT_EQ(SendMessage(o, "HideHudMenu"), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "has no receiver"));
}

TEST_F(TimingTest, RoutineWaitsInGameTimeFramesPredicatesAndChildren) {
  auto* t = GameObject::Create("T")->AddComponent<Timed>();
  Tick();
  t->StartCoroutine(t->Wait());
  EXPECT_EQ(t->steps, std::vector<std::string>{"begin"});  // ran at once up to its first wait
  Time::setTimeScale(0);
  Run(2.0f);
  EXPECT_EQ(t->steps.size(), 1u);
  Time::setTimeScale(1);
  // The 1 s wait ends inside this run, and the remaining 0.05 s leaves room for the extra frame
  // that NextFrame asks for.
  Run(1.05f);
  ASSERT_GE(t->steps.size(), 3u);
  EXPECT_EQ(t->steps[1], "after 1 s");
  EXPECT_EQ(t->steps[2], "next frame");
  Run(1.0f);
  EXPECT_EQ(t->steps.size(), 3u);  // waiting for total >= 3
  t->total = 3;
  // A single tick passes the predicate, notes "until" and goes straight into Child up to its wait,
  // so "child" is already the last step.
  Tick();
  EXPECT_EQ(t->steps.back(), "child");
  Run(0.6f);
  EXPECT_EQ(t->steps, (std::vector<std::string>{"begin", "after 1 s", "next frame", "until",
                                                "child", "child end", "end"}));
}

TEST_F(TimingTest, RoutinesStopWithDeactivationAndRefuseInactiveOwners) {
  GameObject* o = GameObject::Create("T");
  auto* t = o->AddComponent<Timed>();
  t->StartCoroutine(t->Wait());
  o->SetActive(false);
  // Switching the object on again does not revive the routine. It was dropped on deactivation, and
  // the 2 s below would otherwise have carried it past its first wait.
  o->SetActive(true);
  Run(2.0f);
  EXPECT_EQ(t->steps, std::vector<std::string>{"begin"});
  o->SetActive(false);
  LogCapture log;
  // The returned id of 0 means refused. Calling Wait() just creates the routine without running
  // its body, so no second "begin" appears in steps.
  EXPECT_EQ(t->StartCoroutine(t->Wait()), 0u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
  EXPECT_EQ(t->steps.size(), 1u);
}

TEST_F(TimingTest, PhysicsStepSeesFixedDeltaAndStepTime) {
  auto* t = GameObject::Create("T")->AddComponent<Timed>();
  // One step at 0.02 uses up this frame. The next frame ends at 0.07 and has room for steps at
  // 0.04 and 0.06, with 0.01 carried over.
  Tick(1, 0.02f);
  Tick(1, 0.05f);  // two steps; the second at t = 0.06
  EXPECT_FLOAT_EQ(t->stepDelta, 0.02f);
  EXPECT_NEAR(t->stepTime, 0.06f, 1e-5);
  EXPECT_NEAR(t->stepFixed, 0.06f, 1e-5);
  // After the tick, Time is back on the frame's clock: the full 0.07 and the frame's delta of
  // 0.05, not the 0.06 and 0.02 seen inside the step.
  EXPECT_NEAR(Time::time(), 0.07f, 1e-5);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
}

TEST_F(TimingTest, TimeScaleSetDuringATickActsFromTheNext) {
  class Slower : public Component {
    MB_COMPONENT(Slower)
   public:
    float seenDelta = -1;
    void Update() override {
      seenDelta = Time::deltaTime();
      // Set after this frame's delta was worked out, so the first tick sees 0.1 and the next one
      // 0.1 * 0.5 = 0.05.
      Time::setTimeScale(0.5f);
    }
  };
  auto* s = GameObject::Create("S")->AddComponent<Slower>();
  Tick(1, 0.1f);
  EXPECT_FLOAT_EQ(s->seenDelta, 0.1f);
  Tick(1, 0.1f);
  EXPECT_FLOAT_EQ(s->seenDelta, 0.05f);
  Time::setTimeScale(1);
}

// Scene switches use files: written into a scratch asset folder.
class SceneSwitchTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    oldAssets_ = Paths::AssetDir();
    // The process id keeps test processes that run at the same time from writing into one
    // another's files.
    dir_ = ::testing::TempDir() + "mb_scenes_" + std::to_string(::getpid());
    ASSERT_TRUE(Paths::MakeDirs(dir_ + "/scenes"));
    Paths::SetAssetDir(dir_);
    ASSERT_TRUE(Paths::WriteText(
        dir_ + "/scenes/a.json",
        R"({"objects": [{"name": "A1", "components": [{"type": "AwakeProbe"}]}]})"));
    ASSERT_TRUE(Paths::WriteText(
        dir_ + "/scenes/b.json",
        R"({"objects": [{"name": "B1", "components": [{"type": "AwakeProbe"}]}]})"));
    // The position in this list is the build index: 0 is a.json with object A1, and 1 is b.json
    // with B1.
    SceneManager::SetBuildScenes({"scenes/a.json", "scenes/b.json"});
    test::Journal().clear();
  }
  void TearDown() override {
    TimingTest::TearDown();
    // The asset folder is shared state that outlives the fixture, so the saved path is put back
    // for the tests that follow.
    Paths::SetAssetDir(oldAssets_);
  }
  std::string oldAssets_, dir_;
};

TEST_F(SceneSwitchTest, LoadReplacesSceneButKeepsLongLivedObjects) {
  ASSERT_EQ(SceneManager::LoadSceneNow(Paths::Asset("scenes/a.json"), 0), "");
  GameObject* keeper = GameObject::Create("Manager");
  keeper->AddComponent<test::AwakeProbe>();
  DontDestroyOnLoad(keeper);
  Tick();
  // Removes the Awake entries of A1 and the manager, leaving the journal to show the switch alone.
  test::Journal().clear();
  // This just requests the switch. The index stays 0 until the tick below has finished.
  SceneManager::LoadScene(1);
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 0);  // not before the end of the tick
  Tick();
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 1);
  // The old scene's OnDestroy before the new scene's Awake; the manager is untouched.
  EXPECT_EQ(test::Journal(), (std::vector<std::string>{"A1.OnDestroy", "B1.Awake"}));
  EXPECT_NE(GameObject::Find("Manager"), nullptr);
  EXPECT_EQ(GameObject::Find("A1"), nullptr);
  Tick();
  // Level time starts with the first tick after the switch, which reads 0. The second tick reads
  // one default frame, 1/60 s.
  EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.0f);  // first tick after the switch
  Tick();
  EXPECT_NEAR(Time::timeSinceLevelLoad(), 1.0f / 60.0f, 1e-6);
}

TEST_F(SceneSwitchTest, ObjectsMadeByALongLivedComponentBelongToTheScene) {
  class Manager : public Component {
    MB_COMPONENT(Manager)
   public:
    void Update() override {
      // Makes a Toast whenever none can be found, so the tick after a switch shows whether the old
      // one was removed.
      if (!GameObject::Find("Toast")) GameObject::Create("Toast");
    }
  };
  ASSERT_EQ(SceneManager::LoadSceneNow(Paths::Asset("scenes/a.json"), 0), "");
  GameObject* m = GameObject::Create("Manager");
  m->AddComponent<Manager>();
  DontDestroyOnLoad(m);
  Tick();
  // Held as a Ref because the object is destroyed by the switch, and the handle then reads as
  // absent.
  Ref<GameObject> first(GameObject::Find("Toast"));
  ASSERT_TRUE(first);
  // The manager survives this but its Toast does not: a new object belongs to the current scene,
  // whatever the lifetime of the component that made it.
  SceneManager::LoadScene(1);
  Tick();
  EXPECT_FALSE(first);  // went with the old scene
  Tick();
  EXPECT_NE(GameObject::Find("Toast"), nullptr);  // made again, in the new scene
}

TEST_F(SceneSwitchTest, AsyncLoadReportsProgressOverFrames) {
  ASSERT_EQ(SceneManager::LoadSceneNow(Paths::Asset("scenes/a.json"), 0), "");
  auto op = SceneManager::LoadSceneAsync(1);
  std::vector<float> progress{op->progress()};
  // The cap of 20 entries turns a load that does not finish into a failed check instead of an
  // endless loop.
  while (!op->isDone() && progress.size() < 20) {
    Tick();
    // Recorded just while the load is unfinished, so the last entry is the value seen one frame
    // before the new scene took over.
    if (!op->isDone()) progress.push_back(op->progress());
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(progress.front(), 0.0f);
  EXPECT_EQ(progress.back(), 1.0f);  // the frame before the switch
  EXPECT_GE(progress.size(), 2u);
  EXPECT_NE(GameObject::Find("B1"), nullptr);
}

TEST_F(SceneSwitchTest, FaultySceneKeepsTheCurrentOne) {
  // Replaces the valid b.json from SetUp with one that has an unknown key. SetUp writes the file
  // again for each test, so this does not leak.
  ASSERT_TRUE(Paths::WriteText(dir_ + "/scenes/b.json", R"({"objects": [{"bad": 1}]})"));
  ASSERT_EQ(SceneManager::LoadSceneNow(Paths::Asset("scenes/a.json"), 0), "");
  LogCapture log;
  SceneManager::LoadScene(1);
  Tick();
  // The new file must be checked before the old scene is torn down. Otherwise A1 would be gone by
  // the time the fault is found.
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 0);
  EXPECT_NE(GameObject::Find("A1"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "/objects/0/bad"));
}

}  // namespace
}  // namespace mb
