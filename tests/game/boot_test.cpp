// Boot in the menu scene and the loading overlay: managers made once per process, the main menu
// on every load, the overlay's progress and the scene it switches to.
#include <gtest/gtest.h>

#include "game/loading.h"
#include "game_fixture.h"
#include "platform/loop/scene_manager.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/constants.h"

namespace {

using mb::GameObject;

// The two "t/" names are the templates SetUp adds, so this scene can only be loaded after it has
// run.
const char* const kMenuScene = R"({"objects": [
  {"name": "Boot", "components": [{"type": "StartGame",
    "MainMenu": {"template": "t/MainMenu"}, "AudioManager": {"template": "t/Sounds"},
    "AdsManagerObject": {"template": "AdsManager"}}]}]})";

class BootTest : public game_test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    AddTemplate("t/MainMenu", R"({"name": "MainMenu", "tag": "MainMenu"})");
    AddTemplate("t/Sounds", R"({"name": "Sounds", "tag": "AudioManager",
      "components": [{"type": "AudioSource"}, {"type": "AudioManager", "AudioList": []}]})");
    AddTemplate("t/Loading", R"({"name": "Loading", "components": [{"type": "Canvas"},
        {"type": "Loading", "loadingBar": {"ref": "Bar"}, "loadingProgress": {"ref": "Percent"}}],
      "children": [
        {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Percent", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})");
  }
};

// The main menu goes with its scene and is made again, while the two managers outlive the switch;
// a second copy of either would make its count 2.
TEST_F(BootTest, EveryMenuLoadMakesAMainMenuButTheManagersOnlyOnce) {
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE("menu scene load " + std::to_string(load + 1));
    // Put back to 0 so that the 1 expected below comes from this load and not from the one before.
    Constants::scenetoload = 0;
    SwitchToScene(0, kMenuScene);
    Tick();
    EXPECT_EQ(CountTagged("MainMenu"), 1);
    EXPECT_EQ(CountTagged("AudioManager"), 1);
    EXPECT_EQ(CountTagged("AdsManager"), 1);
    EXPECT_EQ(Constants::scenetoload, 1);
  }
}

TEST_F(BootTest, LoadingShowsTheProgressAndSwitchesToTheSceneToLoad) {
  SwitchToScene(0, kMenuScene);
  Tick();
  Constants::scenetoload = 1;
  mb::Instantiate(mb::Resources::Load("t/Loading"));
  // Held as Refs because the switch destroys the overlay while the loop still runs; they then test
  // false, and the checks on the bar are skipped.
  mb::Ref<mb::Text> percent = GameObject::Find("Loading(Clone)/Percent")->GetComponent<mb::Text>();
  mb::Ref<mb::Image> bar = GameObject::Find("Loading(Clone)/Bar")->GetComponent<mb::Image>();
  Tick();
  EXPECT_EQ(percent->text, "0%");
  EXPECT_EQ(bar->fillAmount, 0);
  // The 600 frames are only an upper bound, so a switch that never comes fails the test instead of
  // hanging it.
  for (int i = 0; i < 600 && mb::SceneManager::GetActiveSceneBuildIndex() != 1; ++i) {
    if (percent) {
      EXPECT_GE(bar->fillAmount, 0);
      EXPECT_LE(bar->fillAmount, 1);
    }
    Tick();
  }
  EXPECT_EQ(mb::SceneManager::GetActiveSceneBuildIndex(), 1);
  EXPECT_EQ(GameObject::Find("Loading(Clone)"), nullptr) << "the overlay went with its scene";
}

TEST_F(BootTest, PercentIsWholeWithGroupSeparators) {
  struct Case {
    float fraction;
    const char* text;
  };
  // The percentage is rounded, not cut: 0.4 becomes 0, 99.6 becomes 100, and 12.345 gives 1234.5,
  // shown as 1,235. Values above 1 are not clamped.
  for (Case c : {Case{0, "0%"}, Case{0.004f, "0%"}, Case{0.5f, "50%"}, Case{0.996f, "100%"},
                 Case{1, "100%"}, Case{12.345f, "1,235%"}}) {
    EXPECT_EQ(Loading::FormatPercent(c.fraction), c.text) << c.fraction;
  }
}

}  // namespace
