// The shipped HUD and in-level menu templates: they load, carry the tags the rules tell them
// apart by, and on a portrait and a landscape phone screen every button is named, large enough
// for a thumb, inside the safe margins and clear of the others; a tap reaches its handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sub_menu_handler.h"
#include "game_flow_fixture.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "state/player_prefs_manager.h"

namespace game_test {
namespace {

using mb::GameObject;

struct MenuCase {
  const char* path;
  const char* tag;
  std::vector<const char*> buttons;  // named after the handler they call
};

const MenuCase kMenus[] = {
    {"game/HudMenu", "HudMenu", {"PauseGame"}},
    {"game/PauseMenu", "Untagged", {"ResumeButton", "RestartButton", "MainMenuButton"}},
    {"game/LevelClearMenu",
     "LevelClearMenu",
     {"NextButton", "RestartButton", "MainMenuButton", "Like", "DisLike"}},
    {"game/LevelFailMenu", "LevelFailMenu", {"RestartButton", "MainMenuButton", "SkipLevel"}},
    {"game/BonusLevelClearMenu", "LevelClearMenu", {"RestartButton", "MainMenuButton"}},
    {"game/BonusLevelFailMenu", "LevelFailMenu", {"RestartButton", "MainMenuButton"}},
};

constexpr float kMinTouchPixels = 120;  // at the reference sizes the canvas scale is 1
constexpr float kSafeMarginPixels = 32;

class MenuTemplatesTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    MakeLevel();
  }
  static GameObject* Find(GameObject* root, const std::string& name) {
    std::vector<mb::Transform*> stack{&root->transform()};
    while (!stack.empty()) {
      mb::Transform* t = stack.back();
      stack.pop_back();
      if (t->gameObject().name() == name && t->gameObject().activeInHierarchy()) {
        return &t->gameObject();
      }
      for (mb::Transform* c : t->children()) stack.push_back(c);
    }
    return nullptr;
  }
};

TEST_F(MenuTemplatesTest, ButtonsAreNamedThumbSizedInsideTheScreenAndApart) {
  const int sizes[][2] = {{1080, 1920}, {1920, 1080}};
  for (const MenuCase& m : kMenus) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(m.path) + " at " + std::to_string(size[0]) + "x" +
                   std::to_string(size[1]));
      mb::Screen::Set(size[0], size[1]);
      GameObject* t = mb::Resources::Load(m.path);
      ASSERT_NE(t, nullptr);
      GameObject* o = mb::Instantiate(t);
      Run(1.5f);  // past the menus' entrance
      EXPECT_EQ(o->tag(), m.tag);
      std::vector<mb::Rect> rects;
      for (const char* name : m.buttons) {
        SCOPED_TRACE(name);
        GameObject* b = Find(o, name);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->GetComponent<mb::Button>(), nullptr);
        mb::Rect r = b->GetComponent<mb::RectTransform>()->ScreenRect();
        EXPECT_GE(r.width, kMinTouchPixels);
        EXPECT_GE(r.height, kMinTouchPixels);
        EXPECT_GE(r.x, kSafeMarginPixels);
        EXPECT_GE(r.y, kSafeMarginPixels);
        EXPECT_LE(r.x + r.width, size[0] - kSafeMarginPixels);
        EXPECT_LE(r.y + r.height, size[1] - kSafeMarginPixels);
        for (const mb::Rect& other : rects) {
          const bool apart = r.x + r.width <= other.x || other.x + other.width <= r.x ||
                             r.y + r.height <= other.y || other.y + other.height <= r.y;
          EXPECT_TRUE(apart) << "overlaps an earlier button";
        }
        rects.push_back(r);
      }
      mb::Destroy(o);
      Tick();
      if (GameObject* hud = GameObject::Find("GameManager")) {
        hud->GetComponent<GameManagerStandIn>()->ShowHudMenu();
      }
      Tick();
    }
  }
}

TEST_F(MenuTemplatesTest, ClearMenuStarsAreTheChildrenTheRulesHide) {
  Constants::timePerLevel = std::vector<int32_t>{100};
  Constants::LevelPlayTime = 55;  // 2 stars
  GameObject* o = mb::Instantiate(mb::Resources::Load("game/LevelClearMenu"));
  Run(1.5f);
  auto* menu = o->GetComponent<SubMenuHandler>();
  ASSERT_NE(menu, nullptr);
  const auto& stars = menu->StarsParent->transform().children();
  ASSERT_EQ(stars.size(), 6u);
  EXPECT_TRUE(stars[3]->gameObject().activeSelf());
  EXPECT_TRUE(stars[4]->gameObject().activeSelf());
  EXPECT_FALSE(stars[5]->gameObject().activeSelf());
  // Popped in and settled at full size.
  EXPECT_FLOAT_EQ(stars[4]->localScale().x, 1.0f);
}

TEST_F(MenuTemplatesTest, TappingPauseThenResumeByName) {
  GameObject* hud = mb::Instantiate(mb::Resources::Load("game/HudMenu"));
  hud->setName("Hud");  // the level's HUD, as the stand-in controller finds it
  GameObject::Find("GameManager")->GetComponent<GameManagerStandIn>()->hud = hud;
  Tick();
  Tap("Hud/PauseGame");
  EXPECT_TRUE(Constants::isGamePause);
  ASSERT_NE(GameObject::Find("PauseMenu(Clone)"), nullptr);
  Run(0.5f);
  Tap("PauseMenu(Clone)/Content/Panel/ResumeButton");
  Tick();
  EXPECT_FALSE(Constants::isGamePause);
  EXPECT_EQ(mb::Time::timeScale(), 1.0f);
  EXPECT_EQ(GameObject::Find("PauseMenu(Clone)"), nullptr);
  EXPECT_NE(GameObject::Find("Hud"), nullptr);
}

// Escape as a phone's back key: it pauses the level, and pressed again it resumes, however the
// key comes (held over frames, or down and up between two frames as a ride's "key" does); the
// key that resumed does not pause again when the HUD comes back.
TEST_F(MenuTemplatesTest, EscapePausesAndEscapeAgainResumes) {
  struct Case {
    const char* name;
    bool withinOneFrame;
  };
  for (const Case& c :
       {Case{"held for a few frames", false}, Case{"tapped between frames", true}}) {
    SCOPED_TRACE(c.name);
    GameObject* hud = mb::Instantiate(mb::Resources::Load("game/HudMenu"));
    hud->setName("Hud");
    GameObject::Find("GameManager")->GetComponent<GameManagerStandIn>()->hud = hud;
    Tick();
    auto press = [&] {
      mb::Input::InjectKey(mb::KeyCode::Escape, true);
      if (!c.withinOneFrame) Tick(3);
      mb::Input::InjectKey(mb::KeyCode::Escape, false);
      Tick(2);
    };
    press();
    EXPECT_TRUE(Constants::isGamePause);
    ASSERT_NE(GameObject::Find("PauseMenu(Clone)"), nullptr);
    Run(0.5f);
    press();
    Tick(5);
    EXPECT_FALSE(Constants::isGamePause);
    EXPECT_EQ(GameObject::Find("PauseMenu(Clone)"), nullptr);
    EXPECT_EQ(mb::Time::timeScale(), 1.0f);
    mb::Destroy(hud);
    Tick();
  }
}

TEST_F(MenuTemplatesTest, AnsweringTheRatePromptClosesOnlyThePrompt) {
  mb::Instantiate(mb::Resources::Load("game/LevelClearMenu"));
  Run(1.5f);
  Tap("LevelClearMenu(Clone)/Content/RatePrompt/DisLike");
  EXPECT_EQ(GameObject::Find("LevelClearMenu(Clone)/Content/RatePrompt"), nullptr);
  EXPECT_NE(GameObject::Find("LevelClearMenu(Clone)/Content/ResultPanel/NextButton"), nullptr);
  EXPECT_TRUE(PlayerPrefsManager::GetRateUsStatus());
}

// The rate prompt carries a handler of its own; the menu's handler stays the one a skip grant
// reaches.
TEST_F(MenuTemplatesTest, TheClearMenuNotItsRatePromptIsTheLatestMenu) {
  GameObject* menu = mb::Instantiate(mb::Resources::Load("game/LevelClearMenu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(SubMenuHandler::instance.get(), menu->GetComponent<SubMenuHandler>());
}

}  // namespace
}  // namespace game_test
