// Scripted rides: malformed files rejected with the fault's place, presses and clicks through
// the event system as a finger's, held keys on the named axes, missing objects as logged
// errors in the outcome.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/loop/outcome.h"
#include "platform/loop/time.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "ui_fixture.h"

namespace mb {
namespace {

// Accelerate bottom right, Play in the middle with a Cover image over its centre's right half.
constexpr const char* kControls = R"({"objects": [
  {"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "Accelerate", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "pivot": [1, 0], "anchoredPosition": [-40, 40], "sizeDelta": [230, 230]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [400, 140]}, {"type": "Image"},
       {"type": "Button"}]},
    {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})";

// Every test here loads a ride with Play and then advances frames with Run or Tick. Loading
// presses nothing by itself, so what a test expects depends on how far the clock has run.
class RideTest : public test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    // The capture is dropped before the base TearDown takes the engine down, the reverse of the
    // order in SetUp.
    log_.reset();
    UITest::TearDown();
  }
  // ASSERT_TRUE returns only from this helper. After a failed load the calling test still runs on,
  // with the failure already recorded.
  static void Play(const std::string& json) {
    std::string error;
    ASSERT_TRUE(RidePlayer::LoadFromText(json, "test-ride", error)) << error;
  }
  std::unique_ptr<LogCapture> log_;
};

TEST_F(RideTest, MalformedRidesAreRejectedWithWhereAndWhat) {
  struct Case {
    const char* text;
    // A fragment of the message, not the whole of it. The last two cases sit on number limits:
    // 1e400 overflows a double, so the JSON parser itself refuses it, while 1e39 fits a double but
    // not a float and is refused as a coordinate.
    const char* says;
  } cases[] = {
      {"{\"events\": [", "not valid JSON"},
      {"[]", "expected {\"events\": [...]}"},
      {R"({"events": [], "speed": 2})", "/speed: unknown member"},
      {R"({"events": [3]})", "/events/0: expected an object"},
      {R"({"events": [{"press": "Play"}]})", "/events/0: missing \"t\""},
      {R"({"events": [{"t": -1, "press": "Play"}]})", "/events/0/t: expected seconds"},
      {R"({"events": [{"t": 1, "press": "Play", "click": "Play"}]})", "exactly one of"},
      {R"({"events": [{"t": 1}]})", "exactly one of"},
      {R"({"events": [{"t": 1, "push": "Play"}]})", "/events/0/push: unknown member"},
      {R"({"events": [{"t": 1, "tap": [1]}]})", "/events/0/tap: expected [x, y]"},
      {R"({"events": [{"t": 1, "click": 4}]})",
       "/events/0/click: expected the name of a UI object"},
      {R"({"events": [{"t": 0, "key": "Escape"}, {"t": 1, "keydown": "NoSuchKey"}]})",
       "/events/1/keydown: no key is named 'NoSuchKey'"},
      {R"({"events": [{"t": 0, "key": "Esc\nape"}]})", "no key is named 'Esc\\nape'"},
      {R"({"events": [{"t": 1e400, "key": "Escape"}]})", "not valid JSON"},
      {R"({"events": [{"t": 1, "tap": [1e39, 0]}]})", "/events/0/tap: expected [x, y]"},
  };
  // Each message must open with the name the ride was loaded under and stay on one line. The key
  // "Esc\nape" tests the latter: JSON turns its escape into a real line break, which the message
  // has to show escaped again.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RidePlayer::LoadFromText(c.text, "rides/bad.json", error)) << c.text;
    EXPECT_NE(error.find("ride rides/bad.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
  std::string error;
  EXPECT_FALSE(RidePlayer::Load("/nonexistent/ride.json", error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(RideTest, PressesAndClicksAreFingersOnTheUI) {
  LoadScene(kControls);
  std::vector<std::string> seen;
  // Stamps each callback with the time of the frame it ran in, to two decimals, so one comparison
  // checks both order and timing.
  auto note = [&](const char* what) {
    char t[32];
    std::snprintf(t, sizeof t, "%s@%.2f", what, Time::unscaledTime());
    seen.push_back(t);
  };
  Button* accel = Obj("C/Accelerate")->GetComponent<Button>();
  accel->onPointerDown.AddListener([&] { note("down"); });
  accel->onPointerUp.AddListener([&] { note("up"); });
  Obj("C/Play")->GetComponent<Button>()->onClick.AddListener(
      [&] { note(EventSystem::Selected() == Obj("C/Play") ? "click(selected)" : "click"); });
  // Events in any order in the file play in time order.
  Play(R"({"events": [{"t": 0.6, "click": "Play"}, {"t": 0.1, "press": "Accelerate"},
                      {"t": 0.5, "release": "Accelerate"}]})");
  // Stops between the press at 0.1 and the release at 0.5, so the button must still be held.
  Run(0.3f);
  EXPECT_TRUE(accel->isPressed());
  Run(0.7f);
  // Ticks of 1/60 s: the first frame at or past each time; a click comes up one frame later.
  EXPECT_EQ(seen, (std::vector<std::string>{"down@0.10", "up@0.50", "click(selected)@0.62"}));
  EXPECT_TRUE(RidePlayer::finished());
  // A click counts as one event although it spans two frames.
  EXPECT_EQ(RidePlayer::eventsPlayed(), 3);
  EXPECT_TRUE(RidePlayer::errors().empty());
}

TEST_F(RideTest, TouchesLandOnWhateverIsOnTop) {
  LoadScene(kControls);
  // A panel over the button's centre takes the tap, as it would a finger's.
  GameObject* cover = GameObject::Create("Cover");
  cover->transform().SetParent(&Obj("C")->transform(), false);
  // Cover spans x 910 to 1010 on the 1920 x 1080 screen and Play spans 760 to 1160. The click by
  // name goes to Play's centre, under the cover, while the tap at x 1100 reaches the button.
  cover->AddComponent<RectTransform>()->setSizeDelta({100, 100});
  cover->AddComponent<Image>();
  int clicks = 0;
  Obj("C/Play")->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Play(R"({"events": [{"t": 0, "click": "Play"}, {"t": 0.5, "tap": [1100, 540]}]})");
  Run(1.0f);
  EXPECT_EQ(clicks, 1);  // only the tap beside the cover
}

TEST_F(RideTest, MissingObjectsAreLoggedAndListedInTheOutcome) {
  LoadScene(kControls);
  // Three different failures: a name that does not exist, an object that is inactive, and a
  // release with no press before it. The final click shows that a failed event does not stop the
  // ride.
  Play(R"({"events": [{"t": 0.2, "click": "Nope"}, {"t": 0.3, "press": "Hidden"},
                      {"t": 0.4, "release": "Accelerate"}, {"t": 0.5, "click": "Play"}]})");
  Run(1.0f);
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "ride event 0 (t 0.2, click \"Nope\")"));
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "no active UI object named 'Hidden'"));
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "was not pressed by the ride"));
  auto out = Outcome::Collect();
  // Asserted first because indexing a mutable JSON object with an absent key would add a null
  // instead of failing.
  ASSERT_TRUE(out.contains("ride_errors"));
  EXPECT_EQ(out["ride_errors"].size(), 3u);
  // Only the click on Play counts as played; the three failed events do not.
  EXPECT_EQ(out["ride_events_played"], 1);
}

// Thousands of missed events keep the outcome line small: the first 100 listed, the rest counted.
TEST_F(RideTest, RideErrorsPastAHundredAreCountedNotListed) {
  LoadScene(kControls);
  std::string events;
  // All 5000 events share t 0.1, so they fall due in the same frame.
  for (int i = 0; i < 5000; ++i) {
    events += std::string(i ? ", " : "") + "{\"t\": 0.1, \"click\": \"Nope\"}";
  }
  Play("{\"events\": [" + events + "]}");
  Run(0.3f);
  auto out = Outcome::Collect();
  ASSERT_TRUE(out.contains("ride_errors"));
  EXPECT_EQ(out["ride_errors"].size(), 100u);
  // The default of 0 makes a missing count fail the comparison rather than throw; 100 listed and
  // 4900 counted make up the 5000.
  EXPECT_EQ(out.value("ride_errors_not_listed", 0), 4900);
  EXPECT_LT(out.dump().size(), 20000u);
}

TEST_F(RideTest, HeldKeysDriveTheNamedAxesAndKeysTapOnce) {
  LoadScene(kControls);
  Play(
      R"({"events": [{"t": 0.1, "keydown": "W"}, {"t": 1.0, "keyup": "W"}, {"t": 1.5, "key": "Escape"}]})");
  // W has been down for about 0.6 s by now, long enough for the axis to climb past 0.9.
  Run(0.7f);
  EXPECT_GT(Input::GetAxis("Vertical"), 0.9f);
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  // Ends near 1.4 s: 0.4 s after the keyup, for the axis to fall back to zero, and still before
  // Escape at 1.5.
  Run(0.7f);
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0, 1e-3f);
  int downs = 0;
  // GetKeyDown holds for a single frame, so it is read after every tick. The 30 ticks run from
  // about 1.4 to 1.9 s and take in the key at 1.5.
  for (int i = 0; i < 30; ++i) {
    Tick();
    downs += Input::GetKeyDown(KeyCode::Escape) ? 1 : 0;
  }
  EXPECT_EQ(downs, 1);
}

TEST_F(RideTest, AppendedEventsPlayInTheirFrameAndSaveAsTheyPlayed) {
  LoadScene(kControls);
  Button* accel = Obj("C/Accelerate")->GetComponent<Button>();
  std::string error;
  // Out of order, an unknown action, no name, no ride: refused with one line each.
  struct Bad {
    double t;
    const char* action;
    const char* name;
    const char* says;
  } bad[] = {{0.1, "press", "Accelerate", "no ride is loaded"}};
  // Has to come before Play, since the refusal depends on no ride being loaded.
  for (const Bad& b : bad) {
    EXPECT_FALSE(RidePlayer::Append(b.t, b.action, b.name, error));
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  Play(R"({"events": [{"t": 0.05, "tap": [5, 6]}]})");
  Bad loaded[] = {{0.2, "click", "Accelerate", "expected press or release"},
                  {0.2, "press", "", "needs the name"},
                  {-1, "press", "Accelerate", "not a time"}};
  for (const Bad& b : loaded) {
    EXPECT_FALSE(RidePlayer::Append(b.t, b.action, b.name, error)) << b.says;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // Appended as the run goes, at the time of the frame about to play: pressed in that frame;
  // never before what has played.
  Run(0.2f);
  // The tap at 0.05 has already played, so 0.01 would put an event behind it.
  EXPECT_FALSE(RidePlayer::Append(0.01, "press", "Accelerate", error));
  EXPECT_NE(error.find("before the last played event"), std::string::npos) << error;
  // One tick ahead of the current time, which is the time the next Tick will have.
  const double pressedAt = Time::unscaledTime() + 1.0 / 60;
  ASSERT_TRUE(RidePlayer::Append(pressedAt, "press", "Accelerate", error)) << error;
  // Append only queues the event; the press waits for the frame.
  EXPECT_FALSE(accel->isPressed());
  Tick();
  EXPECT_TRUE(accel->isPressed());
  ASSERT_TRUE(RidePlayer::Append(0.5, "release", "Accelerate", error)) << error;
  Run(0.4f);
  EXPECT_FALSE(accel->isPressed());
  // The refused Append calls report through their error argument and leave nothing in the ride's
  // own list.
  EXPECT_TRUE(RidePlayer::errors().empty());

  // The saved ride reads back as the same events in the same order.
  const std::string saved = RidePlayer::ToJson("recorded \"here\"");
  // Loading replaces the ride just played, so the text is taken first.
  ASSERT_TRUE(RidePlayer::LoadFromText(saved, "saved", error)) << error << saved;
  EXPECT_NE(saved.find("\"description\": \"recorded \\\"here\\\"\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("{\"t\": 0.05, \"tap\": [5.0,6.0]}"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"release\": \"Accelerate\""), std::string::npos) << saved;
  char t[64];
  // The JSON library prints a double with enough digits to read back exactly, so the expected text
  // is built with it; a fixed number of decimals could differ from the saved time.
  std::snprintf(t, sizeof t, "{\"t\": %s", nlohmann::json(pressedAt).dump().c_str());
  EXPECT_NE(saved.find(t), std::string::npos) << saved;
}

}  // namespace
}  // namespace mb
