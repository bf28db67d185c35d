// The flat level list and the 3D level picker: what they show for the stored progress, how a
// press picks, the video offer and its grant, and how a drag spins the wheel.
#include "menus/level_selection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/sound_recorder.h"
#include "game/level_list.h"
#include "menus/level_entries.h"
#include "menus/level_selection_listener.h"
#include "menus/sprite_display.h"
#include "platform/audio/audio_source.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_core.h"
#include "progress_fixture.h"

namespace menus_test {
namespace {

std::string TextAt(const std::string& path) {
  mb::GameObject* o = mb::GameObject::Find(path);
  auto* t = o ? o->GetComponent<mb::Text>() : nullptr;
  return t ? t->text : "<none>";
}
std::string SpriteAt(const std::string& path) {
  mb::GameObject* o = mb::GameObject::Find(path);
  auto* i = o ? o->GetComponent<mb::Image>() : nullptr;
  return i && i->sprite ? i->sprite.name() : "<none>";
}
// Counts the golden sprites among Star1 to Star3 and says nothing of their order: gold on Star3
// alone also gives 1. The order is checked separately where it matters.
int StarsShown(const std::string& face) {
  int n = 0;
  for (int k = 1; k <= 3; ++k) n += SpriteAt(face + "/Star" + std::to_string(k)) == "star_gold";
  return n;
}

class LevelSelectionTest : public ProgressTest {};

// With nothing stored, the unlocked count is 0, and it works as the highest unlocked index: level
// 0 is open, level 1 is the one offered for a video, and levels 2 and 3 are locked.
TEST_F(LevelSelectionTest, FreshProgressShowsTheFirstLevelTheVideoOfferAndTheLocks) {
  LoadServices();
  Open("test/Levels");
  // Level 0, the current one: face 1 written.
  EXPECT_EQ(TextAt("Levels(Clone)/Content/0/Face1/Number"), "01");
  EXPECT_FALSE(Shown("Levels(Clone)/Content/0/Face1/Lock"));
  EXPECT_EQ(StarsShown("Levels(Clone)/Content/0/Face1"), 0);
  EXPECT_EQ(TextAt("Levels(Clone)/Content/0/Face0/Number"),
            "--");  // face 0 of the current level is left alone
  // Level 1: the video offer on face 0.
  EXPECT_EQ(SpriteAt("Levels(Clone)/Content/1/Face0/Lock"), "video_badge");
  // The lock image doubles as the video badge, so the screen changes its scale along with its
  // sprite.
  EXPECT_EQ(Obj("Levels(Clone)/Content/1/Face0/Lock")->transform().localScale(),
            mb::Vector3(0.7f, 0.7f, 1));
  EXPECT_EQ(TextAt("Levels(Clone)/Content/1/Face0/Caption"), "Watch");
  EXPECT_EQ(TextAt("Levels(Clone)/Content/1/Face0/Number"), "--");
  // Levels 2 and 3: exactly as the template has them.
  for (const char* entry : {"Levels(Clone)/Content/2/Face0", "Levels(Clone)/Content/3/Face0"}) {
    // The values expected here are the template's placeholders; any other text or sprite means the
    // screen wrote to a locked entry.
    SCOPED_TRACE(entry);
    EXPECT_EQ(SpriteAt(std::string(entry) + "/Lock"), "lock_badge");
    EXPECT_TRUE(Shown(std::string(entry) + "/Lock"));
    EXPECT_EQ(TextAt(std::string(entry) + "/Number"), "--");
    EXPECT_EQ(TextAt(std::string(entry) + "/Caption"), "caption");
  }
  // The tables: every level's time, locked ones too; no stars.
  ASSERT_TRUE(Constants::timePerLevel && Constants::starsPerLevel);
  EXPECT_EQ(*Constants::timePerLevel, (std::vector<int32_t>{40, 50, 60, 70}));
  EXPECT_EQ(*Constants::starsPerLevel, (std::vector<int32_t>{0, 0, 0, 0}));
  // The highlighter sits under the current entry, beneath its faces.
  mb::GameObject* highlighter = Obj("Levels(Clone)/Content/0/Highlighter");
  ASSERT_NE(highlighter, nullptr);
  // Siblings are drawn in order, so index 0 puts the highlighter behind the faces. Added as the
  // last child it would cover them.
  EXPECT_EQ(highlighter->transform().GetSiblingIndex(), 0);
}

TEST_F(LevelSelectionTest, StoredStarsFillTheStarChildrenOfTheWrittenFace) {
  // An unlocked count of 3 opens all four levels, 0 to 3, so every entry writes a face and its
  // stars can be checked.
  PlayerPrefsManager::SetUnlockLevels(3);
  PlayerPrefsManager::CurrentLevel(1);
  const int stored[4] = {3, 0, 5, 1};  // 5: more than a level can earn
  // The star count comes first and the level second. Both are plain integers, so swapping them
  // would still compile.
  for (int i = 0; i < 4; ++i) PlayerPrefsManager::SetLevelStars(stored[i], i);
  LoadServices();
  Open("test/Levels");
  struct Case {
    const char* face;
    int stars;
  };
  // A stored 5 fills the three stars there are and no more. The current level, 1, uses face 1
  // while the other levels use face 0.
  const Case cases[] = {
      {"Levels(Clone)/Content/0/Face0", 3},
      {"Levels(Clone)/Content/1/Face1", 0},
      {"Levels(Clone)/Content/1/Face0", 0},  // the current level writes face 1 only
      {"Levels(Clone)/Content/2/Face0", 3},
      {"Levels(Clone)/Content/3/Face0", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    EXPECT_EQ(StarsShown(c.face), c.stars);
  }
  // A single star goes to Star1, so the stars fill from the first child on.
  EXPECT_EQ(SpriteAt("Levels(Clone)/Content/3/Face0/Star1"), "star_gold");
  EXPECT_EQ(SpriteAt("Levels(Clone)/Content/3/Face0/Star2"), "star_empty");
  EXPECT_EQ(TextAt("Levels(Clone)/Content/1/Face1/Number"), "02");
  EXPECT_EQ(Constants::CurrentLevel, 1);
}

TEST_F(LevelSelectionTest, PressingALevelPicksItOffersTheVideoOrSaysItIsLocked) {
  PlayerPrefsManager::SetUnlockLevels(2);
  LoadServices();
  Open("test/Levels");
  const std::string faceBefore = TextAt("Levels(Clone)/Content/2/Face0/Number");

  // An unlocked level: the highlighter moves under it; state and store take it.
  mb::LogCapture log;
  SoundRecorder sounds;
  Tap("Levels(Clone)/Content/2");
  EXPECT_EQ(Constants::CurrentLevel, 2);
  EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 2);
  mb::GameObject* highlighter = Obj("Levels(Clone)/Content/2/Highlighter");
  ASSERT_NE(highlighter, nullptr);
  EXPECT_EQ(highlighter->transform().GetSiblingIndex(), 0);
  EXPECT_EQ(highlighter->transform().position(),
            Obj("Levels(Clone)/Content/2")->transform().position());
  EXPECT_EQ(mb::GameObject::Find("Levels(Clone)/Content/0/Highlighter"), nullptr);
  EXPECT_EQ(TextAt("Levels(Clone)/Content/2/Face0/Number"), faceBefore);  // faces are not rewritten
  EXPECT_EQ(TextAt("Levels(Clone)/Content/2/Face1/Number"), "--");
  EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);

  // The offered level asks for the video (none is loaded here: its toast says so).
  Tap("Levels(Clone)/Content/3");
  EXPECT_TRUE(log.Contains("Toast: Video Not Loaded"));
  ASSERT_NE(AdsManager::Instance.get(), nullptr);
  EXPECT_EQ(AdsManager::Instance->DemandedReward, "UnlockNextLevel");
  EXPECT_EQ(Constants::CurrentLevel, 2);
  EXPECT_FALSE(log.Contains("Toast: Level Locked!"));
}

TEST_F(LevelSelectionTest, ALevelBeyondTheOfferIsLockedAndANameOutsideTheListSelectsNothing) {
  LoadServices();
  mb::GameObject* screen = Open("test/Levels");
  mb::LogCapture log;
  Tap("Levels(Clone)/Content/2");
  EXPECT_TRUE(log.Contains("Toast: Level Locked!"));
  EXPECT_EQ(Constants::CurrentLevel, 0);
  // Renamed buttons: not a number, negative, past the list.
  for (const char* name : {"two", "-1", "9"}) {
    SCOPED_TRACE(name);
    Obj("Levels(Clone)/Content/3")->setName(name);
    mb::LogCapture quiet;
    SoundRecorder quietSounds;
    Tap(std::string("Levels(Clone)/Content/") + name);
    EXPECT_EQ(quietSounds.Count("DefaultButtonSfx"), 1);
    EXPECT_FALSE(quiet.Contains("Toast:"));
    EXPECT_EQ(Constants::CurrentLevel, 0);
    EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 0);
    mb::GameObject::Find(std::string("Levels(Clone)/Content/") + name)->setName("3");
  }
  ASSERT_NE(screen, nullptr);
}

TEST_F(LevelSelectionTest, StartSetsTheSceneBeforeTheOverlayAndBackReturns) {
  struct Case {
    const char* button;
    const char* opens;
    int loadings;
  };
  const Case cases[] = {{"StartButton", "Loading(Clone)", 1}, {"BackButton", "Back(Clone)", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    mb::Engine::Get().Reset();
    AddFixtures();
    Constants::scenetoload = 0;
    LoadingProbe::created = 0;
    LoadServices();
    Open("test/Levels");
    SoundRecorder sounds;
    Tap(c.button);
    EXPECT_NE(mb::GameObject::Find(c.opens), nullptr);
    EXPECT_EQ(mb::GameObject::Find("Levels(Clone)"), nullptr);
    EXPECT_EQ(LoadingProbe::created, c.loadings);
    if (c.loadings) {
      EXPECT_EQ(LoadingProbe::sceneAtCreation, 1);
    }
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
  }
}

TEST_F(LevelSelectionTest, AStoredLevelPastTheListShowsTheLastLevel) {
  PlayerPrefsManager::SetUnlockLevels(4);  // every level cleared: the next button went past the end
  PlayerPrefsManager::CurrentLevel(4);
  LoadServices();
  Open("test/Levels");
  // The list has four levels, so the stored 4 is brought down to 3, the last index, and shown as
  // "04".
  EXPECT_EQ(Constants::CurrentLevel, 3);
  EXPECT_EQ(TextAt("Levels(Clone)/Content/3/Face1/Number"), "04");
  EXPECT_NE(mb::GameObject::Find("Levels(Clone)/Content/3/Highlighter"), nullptr);
}

// ---------------------------------------------------------------------------------------------

class LevelPickerTest : public ProgressTest {
 protected:
  // Searches the children as well as the root, so the pointer returned can belong to an object
  // below the one opened. Its transform is the one that turns.
  LevelSelectionListener* OpenPicker() {
    mb::GameObject* o = Open("test/Picker");
    return o ? o->GetComponentInChildren<LevelSelectionListener>() : nullptr;
  }
  // Objects on the wheel are numbered from 1 while levels count from 0: number 3 is level 2. The
  // same holds for the other helpers here that take a number.
  static bool BadgeShown(int number) {
    return Shown("Picker(Clone)/Wheel/" + std::to_string(number) + "/Badge");
  }
  static std::string BadgeSprite(int number) {
    auto* d = Obj("Picker(Clone)/Wheel/" + std::to_string(number) + "/Badge")
                  ->GetComponent<SpriteDisplay>();
    return d->sprite ? d->sprite.name() : "<none>";
  }
  // Counts star objects that are switched on. The flat list differs: there the stars stay and
  // change their sprite.
  static int StarsOn(int number) {
    int n = 0;
    for (int k = 1; k <= 3; ++k) {
      n += Shown("Picker(Clone)/Wheel/" + std::to_string(number) + "/Star" + std::to_string(k));
    }
    return n;
  }
  // A finger or the mouse goes down on one point and comes up on another, a frame apart.
  static void Gesture(bool mouse, const mb::Vector2& down, const mb::Vector2& up) {
    if (mouse) {
      mb::Input::InjectMouseMove(down);  // the pointer is seen before it presses
      Tick();
      mb::Input::InjectMouseButton(0, true, down);
      Tick();
      mb::Input::InjectMouseMove(up);
      // The move and the release go in before the same tick, so no frame passes with the button
      // held at the new point and the gesture stays a press and a release, not a drag.
      mb::Input::InjectMouseButton(0, false, up);
      Tick();
    } else {
      mb::Input::InjectTouch(0, mb::TouchPhase::Began, down);
      Tick();
      mb::Input::InjectTouch(0, mb::TouchPhase::Ended, up);
      Tick();
    }
  }
};

TEST_F(LevelPickerTest, StartUpTurnsToTheCurrentLevelAndShowsBadgesStarsAndTimes) {
  PlayerPrefsManager::CurrentLevel(3);
  PlayerPrefsManager::SetUnlockLevels(1);
  PlayerPrefsManager::SetLevelStars(2, 0);
  PlayerPrefsManager::SetLevelStars(3, 3);  // a locked level's stars are not shown
  LoadServices();
  LevelSelectionListener* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  // Each level takes 15 degrees of the wheel, so level 3 stands at 3 * 15 = 45.
  EXPECT_NEAR(picker->transform().localEulerAngles().y, 45, 1e-3);
  EXPECT_EQ(LevelSelectionListener::instance.get(), picker);
  // The unlocked count is 1, so levels 0 and 1, numbers 1 and 2, have no badge. Number 3 is the
  // offer and number 4 is locked.
  EXPECT_FALSE(BadgeShown(1));
  EXPECT_FALSE(BadgeShown(2));
  EXPECT_TRUE(BadgeShown(3));
  EXPECT_EQ(BadgeSprite(3), "video_badge");
  EXPECT_TRUE(Shown("Picker(Clone)/Wheel/3/Badge/Video"));
  EXPECT_FALSE(Shown("Picker(Clone)/Wheel/3/Badge/Lock"));
  EXPECT_EQ(BadgeSprite(4), "lock_badge");
  EXPECT_EQ(StarsOn(1), 2);
  EXPECT_EQ(StarsOn(2), 0);
  EXPECT_EQ(StarsOn(4), 0);
  ASSERT_TRUE(Constants::timePerLevel);
  EXPECT_EQ(*Constants::timePerLevel, (std::vector<int32_t>{40, 50, 60, 70}));
  // The store holds 2 and 3 stars, yet the table starts at zero throughout; stored stars show on
  // the wheel but are not copied into it.
  EXPECT_EQ(*Constants::starsPerLevel, (std::vector<int32_t>{0, 0, 0, 0}));
  // The current level is locked here and is kept all the same: the picker corrects a level outside
  // the list, not one that is still closed.
  EXPECT_EQ(Constants::CurrentLevel, 3);
}

TEST_F(LevelPickerTest, AStoredLevelOutsideTheListTurnsToTheNearestLevel) {
  struct Case {
    int stored;    // the stored current level (the list has levels 0 ... 3)
    int expected;  // the current level the picker takes and turns to
  } cases[] = {
      {4, 3},   // every level cleared: the next button went past the end
      {9, 3},   // an older install with more levels
      {-1, 0},  // a hand-edited store
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    PlayerPrefsManager::SetUnlockLevels(3);
    PlayerPrefsManager::CurrentLevel(c.stored);
    LoadServices();
    LevelSelectionListener* picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(Constants::CurrentLevel, c.expected);
    // Brings the angle into 0 to 360 first, since the same heading can also be given as a negative
    // angle: -315 becomes 45.
    const float yaw = mb::math::Repeat(picker->transform().localEulerAngles().y, 360);
    EXPECT_NEAR(yaw, 15.0f * float(c.expected), 1e-3);
  }
}

TEST_F(LevelPickerTest, APickIsAPressAndAReleaseOnTheSameLevelObject) {
  struct Case {
    const char* name;
    bool phone;    // touches on a phone, the mouse elsewhere
    int down, up;  // level numbers under the press and the release (0: empty sky)
    bool starts;   // leaves for the loading overlay with level 2
  };
  // Both kinds of pointer are tried with a press and release on the same level and with a release
  // on another one. The last row begins on empty sky, so a release on a level must not be enough
  // by itself.
  const Case cases[] = {
      {"tap on an unlocked level", true, 2, 2, true},
      {"click on an unlocked level", false, 2, 2, true},
      {"press and release on different levels", true, 1, 2, false},
      {"click moved off to another level", false, 1, 2, false},
      {"release on the level last pressed, press on nothing", true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb::Engine::Get().Reset();
    AddFixtures();
    // The pointer state of the last gesture must not reach the next case; a press left over from
    // it could pair up with this case's release.
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::PrefStore::SetMain(nullptr);
    // Set before the services and the picker start, so that they come up with the kind of input
    // this case sends.
    mb::Settings::Set("Platform", c.phone ? "phone" : "desktop");
    PlayerPrefsManager::SetUnlockLevels(2);
    Constants::scenetoload = 0;
    LoadingProbe::created = 0;
    LoadServices();
    LevelSelectionListener* picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    Tick();  // the colliders join the physics world
    // Number 0 stands for a fixed point with no level under it. The other numbers are projected
    // from where the objects are now, so this must run after the wheel has turned to the current
    // level.
    auto at = [&](int n) {
      return n ? OnScreen("Picker(Clone)/Wheel/" + std::to_string(n)) : mb::Vector2(540, 1900);
    };
    Gesture(!c.phone, at(c.down), at(c.up));
    Tick();
    EXPECT_EQ(LoadingProbe::created, c.starts ? 1 : 0);
    if (c.starts) {
      EXPECT_EQ(LoadingProbe::sceneAtCreation, 1);
      // Number 2 on the wheel is level 1, and the pick goes to the live state and the store alike.
      EXPECT_EQ(Constants::CurrentLevel, 1);
      EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 1);
      EXPECT_EQ(mb::GameObject::FindWithTag("LevelSelection"), nullptr);
    } else {
      EXPECT_EQ(Constants::CurrentLevel, 0);
      EXPECT_NE(mb::GameObject::FindWithTag("LevelSelection"), nullptr);
    }
  }
}

TEST_F(LevelPickerTest, NamesOutOfRangeAndLockedLevelsDoNothingTheOfferedOneAsksForTheVideo) {
  PlayerPrefsManager::SetUnlockLevels(1);
  LoadServices();
  LevelSelectionListener* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  mb::LogCapture log;
  // The unlocked count is 1, so "4" is a real level beyond the offer. The others are below 1, past
  // the four levels of the list, or not numbers.
  for (const char* name : {"0", "41", "-2", "x", "", "4", "40"}) {
    SCOPED_TRACE(name);
    picker->LevelObjectClicked(name);
    Tick();
    EXPECT_EQ(LoadingProbe::created, 0);
    EXPECT_EQ(Constants::CurrentLevel, 0);
  }
  // A locked level is passed over in silence here, while the flat list answers the same press with
  // "Toast: Level Locked!".
  EXPECT_FALSE(log.Contains("Toast:"));
  ASSERT_NE(AdsManager::Instance.get(), nullptr);
  EXPECT_NE(AdsManager::Instance->DemandedReward, "UnlockNextLevel");
  picker->LevelObjectClicked("3");  // U + 2: the offered level
  EXPECT_EQ(AdsManager::Instance->DemandedReward, "UnlockNextLevel");
  EXPECT_EQ(LoadingProbe::created, 0);
  picker->LevelObjectClicked("2");  // unlocked: the swipe, then the overlay
  // The overlay is expected after a frame, not straight after the call.
  Tick();
  EXPECT_EQ(LoadingProbe::created, 1);
}

TEST_F(LevelPickerTest, TheUnlockRewardRebuildsThePicker) {
  // Makes a video available at every request and half a second long. Both settings come before
  // LoadServices so that the ads manager starts with them.
  mb::Settings::Set("VideoAdsFill", "always");
  mb::Settings::Set("AdsRewardedVideoSeconds", "0.5");
  LoadServices();
  ASSERT_NE(AdsManager::Instance.get(), nullptr);
  AdsManager::Instance->LoadRewardedVideoAds();
  // Loading takes time; the video has to be ready before the badge is pressed, or the press would
  // end without a reward.
  Run(1.0f);
  LevelSelectionListener* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  Tick();
  ASSERT_EQ(BadgeSprite(2), "video_badge");
  Gesture(/*mouse=*/true, OnScreen("Picker(Clone)/Wheel/2"), OnScreen("Picker(Clone)/Wheel/2"));
  // Two seconds leave room for the half second of video and for the reward that follows it.
  Run(2.0f);
  // The grant raises the unlocked count from 0 to 1 and makes the new level current. The offer
  // moves on to number 3 and the wheel turns to 1 * 15 degrees, all on the picker already open.
  EXPECT_EQ(PlayerPrefsManager::GetUnlockLevels(), 1);
  EXPECT_EQ(PlayerPrefsManager::CurrentLevel(), 1);
  EXPECT_EQ(Constants::CurrentLevel, 1);
  EXPECT_FALSE(BadgeShown(2));
  EXPECT_TRUE(BadgeShown(3));
  EXPECT_EQ(BadgeSprite(3), "video_badge");
  EXPECT_NEAR(picker->transform().localEulerAngles().y, 15, 1e-3);
  // The reward opens the level but does not start it; the player still has to pick it.
  EXPECT_EQ(LoadingProbe::created, 0);
}

// The finger's travel turns the wheel by the same angle per centimetre on every screen density,
// by touch and by mouse, counted from where it pressed.
TEST_F(LevelPickerTest, DraggingTurnsTheWheelByTheSameAnglePerCentimetreOnEveryScreen) {
  struct Case {
    const char* name;
    bool phone;
    float dpi;
  };
  const Case cases[] = {{"finger on a 400 dpi phone", true, 400},
                        {"finger on a 160 dpi tablet", true, 160},
                        {"mouse on a 96 dpi monitor", false, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb::Engine::Get().Reset();
    AddFixtures();
    mb::Input::Reset();
    mb::Screen::Set(1080, 1920, c.dpi);
    mb::Settings::Set("Platform", c.phone ? "phone" : "desktop");
    PlayerPrefsManager::SetUnlockLevels(3);
    LoadServices();
    LevelSelectionListener* picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    const float perCm = c.dpi / 2.54f;
    // Below the levels (no pick). The pointer jumps there as it presses: the jump is not a drag.
    const mb::Vector2 from{540, 1800};
    const mb::Vector2 to = from - mb::Vector2{2 * perCm, 0};  // 2 cm to the left
    if (c.phone) {
      mb::Input::InjectTouch(0, mb::TouchPhase::Began, from);
    } else {
      mb::Input::InjectMouseMove({40, 200});
      Tick();
      mb::Input::InjectMouseMove(from);
      mb::Input::InjectMouseButton(0, true, from);
    }
    Tick();
    EXPECT_NEAR(picker->yawDegrees(), 0, 1e-3);
    for (int k = 1; k <= 20; ++k) {  // slowly, a third of a second
      const mb::Vector2 p = from + (to - from) * (float(k) / 20);
      if (c.phone) {
        mb::Input::InjectTouch(0, mb::TouchPhase::Moved, p);
      } else {
        mb::Input::InjectMouseMove(p);
      }
      Tick();
    }
    EXPECT_NEAR(picker->yawDegrees(), 2 * LevelSelectionListener::kDegreesPerCentimetre, 0.01f);
    if (c.phone) {
      mb::Input::InjectTouch(0, mb::TouchPhase::Ended, to);
    } else {
      mb::Input::InjectMouseButton(0, false, to);
    }
    Run(0.6f);
    EXPECT_TRUE(picker->atRest());
    EXPECT_EQ(std::fmod(picker->yawDegrees(), 15.0f), 0.0f);
    EXPECT_GE(picker->yawDegrees(), 15.0f);  // moved on by at least the level it was nearest
  }
}

// Let go anywhere, however it was flung: within half a second the wheel rests on a level of the
// list, facing the camera, and never past either end.
TEST_F(LevelPickerTest, LetGoTheWheelComesToRestOnALevelWithinHalfASecond) {
  struct Case {
    const char* name;
    float centimetres;  // leftwards
    int frames;         // the drag lasts this many frames
  };
  const Case cases[] = {{"a nudge", 0.4f, 10},
                        {"half way between two", 0.75f, 30},
                        {"a fast flick", 3, 3},
                        {"far past the last level", 30, 10},
                        {"past the first", -5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb::Engine::Get().Reset();
    AddFixtures();
    mb::Input::Reset();
    mb::Settings::Set("Platform", "phone");
    LoadServices();
    LevelSelectionListener* picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    const float perCm = LevelSelectionListener::PixelsPerCentimetre();
    const mb::Vector2 from{540, 1800};
    mb::Input::InjectTouch(0, mb::TouchPhase::Began, from);
    Tick();
    for (int k = 1; k <= c.frames; ++k) {
      const float x = from.x - c.centimetres * perCm * float(k) / float(c.frames);
      mb::Input::InjectTouch(0, mb::TouchPhase::Moved, {x, from.y});
      Tick();
    }
    mb::Input::InjectTouch(0, mb::TouchPhase::Ended, {from.x - c.centimetres * perCm, from.y});
    Run(0.5f);
    EXPECT_TRUE(picker->atRest());
    const float yaw = picker->yawDegrees();
    EXPECT_EQ(std::fmod(yaw, 15.0f), 0.0f);
    EXPECT_GE(yaw, 0);
    EXPECT_LE(yaw, 45);  // the fixture has four levels
    EXPECT_NEAR(picker->transform().localEulerAngles().y, yaw, 1e-3);
  }
}

// A press that travelled farther than a tap's slop is a drag: even when it comes back to the
// level it began on, it does not pick (a spin used to open the offered level's video).
TEST_F(LevelPickerTest, ADragThatEndsOnTheLevelItBeganOnIsNotAPick) {
  struct Case {
    const char* name;
    float millimetres;  // the farthest the finger got from the press
    bool picks;
  };
  const Case cases[] = {{"a tap that wobbled 1 mm", 1, true},
                        {"a swipe out 8 mm and back", 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mb::Engine::Get().Reset();
    AddFixtures();
    mb::Input::Reset();
    mb::Settings::Set("Platform", "phone");
    PlayerPrefsManager::SetUnlockLevels(0);
    LoadingProbe::created = 0;
    LoadServices();
    LevelSelectionListener* picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    Tick();
    const mb::Vector2 at = OnScreen("Picker(Clone)/Wheel/2");  // the offered level
    const float out = c.millimetres * 0.1f * LevelSelectionListener::PixelsPerCentimetre();
    mb::Input::InjectTouch(0, mb::TouchPhase::Began, at);
    Tick();
    mb::Input::InjectTouch(0, mb::TouchPhase::Moved, at + mb::Vector2{out, 0});
    Tick();
    mb::Input::InjectTouch(0, mb::TouchPhase::Moved, at);
    Tick();
    mb::Input::InjectTouch(0, mb::TouchPhase::Ended, at);
    Tick(2);
    ASSERT_NE(AdsManager::Instance.get(), nullptr);
    EXPECT_EQ(AdsManager::Instance->DemandedReward == "UnlockNextLevel", c.picks);
  }
}

// ---------------------------------------------------------------------------------------------

TEST_F(LevelSelectionTest, TheShippedScreensMakeOneLevelPerEntryOfTheLevelList) {
  const std::vector<LevelEntry>& levels = LevelList::Get().levels;
  ASSERT_GE(levels.size(), 2u);
  struct Case {
    const char* style;
    const char* screen;
  };
  // The style setting decides which of the two screens the shared LevelSelect template turns into.
  const Case cases[] = {{"list", "LevelSelection(Clone)"},
                        {"wheel", "LevelSelectionListener(Clone)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    mb::Engine::Get().Reset();
    AddFixtures();
    AddFixtures();
    mb::Settings::Set("LevelSelectionStyle", c.style);
    // The wheel's swipe sound, one of the game's synthesized clips.
    std::vector<int16_t> pcm(441, 0);
    // Ten milliseconds of silence, 441 samples at 44100 a second, registered before the screen
    // opens so that the name can be found.
    mb::AudioClip::Register(std::make_shared<mb::AudioClip>("PlayButton", 44100, 1, pcm));
    LoadServices();
    Open("menus/LevelSelect");
    Tick();
    ASSERT_NE(mb::GameObject::Find(c.screen), nullptr);
    // The chooser must be gone once it has made the chosen screen.
    EXPECT_EQ(mb::GameObject::Find("LevelSelect(Clone)"), nullptr);
    ASSERT_TRUE(Constants::timePerLevel);
    ASSERT_EQ(Constants::timePerLevel->size(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ((*Constants::timePerLevel)[i], levels[i].timeLimit) << i;
    }
    if (std::string(c.style) == "list") {
      for (size_t i = 0; i < levels.size(); ++i) {
        // The list names its entries from 0, and a press reads the level back from that name.
        mb::GameObject* entry =
            Obj("LevelSelection(Clone)/Scroll/Viewport/Content/" + std::to_string(i));
        ASSERT_NE(entry, nullptr);
      }
    } else {
      for (size_t i = 0; i < levels.size(); ++i) {
        // The wheel names its levels from 1, so the object for index i is i + 1.
        mb::GameObject* level = Obj("LevelSelectionListener(Clone)/Wheel/" + std::to_string(i + 1));
        ASSERT_NE(level, nullptr);
        EXPECT_NE(level->tag().find("LevelObject"), std::string::npos);
      }
    }
  }
  // The clip was registered by name outside the scene, so it is taken out again to keep it from
  // later tests.
  mb::AudioClip::Unregister("PlayButton");
}

// The shipped wheel at rest, after any drag, faces a level: it is turned a whole number of
// levels, and that level's tile looks straight out towards the camera side (-z).
TEST_F(LevelSelectionTest, TheShippedWheelAtRestFacesALevel) {
  const std::vector<LevelEntry>& levels = LevelList::Get().levels;
  std::vector<int16_t> pcm(441, 0);
  mb::AudioClip::Register(std::make_shared<mb::AudioClip>("PlayButton", 44100, 1, pcm));
  mb::Settings::Set("LevelSelectionStyle", "wheel");
  mb::Settings::Set("Platform", "phone");
  PlayerPrefsManager::SetUnlockLevels(int(levels.size()) - 1);
  LoadServices();
  Open("menus/LevelSelect");
  Tick();
  auto* picker = Obj("LevelSelectionListener(Clone)/Wheel")->GetComponent<LevelSelectionListener>();
  ASSERT_NE(picker, nullptr);
  const float perCm = LevelSelectionListener::PixelsPerCentimetre();
  for (float cm : {0.3f, 1.1f, 2.6f, -0.9f, 40.0f, -40.0f}) {
    SCOPED_TRACE(cm);
    const mb::Vector2 from{540, 1700};
    mb::Input::InjectTouch(0, mb::TouchPhase::Began, from);
    Tick();
    for (int k = 1; k <= 8; ++k) {
      mb::Input::InjectTouch(0, mb::TouchPhase::Moved, from - mb::Vector2{cm * perCm * k / 8, 0});
      Tick();
    }
    mb::Input::InjectTouch(0, mb::TouchPhase::Ended, from - mb::Vector2{cm * perCm, 0});
    Run(0.5f);
    ASSERT_TRUE(picker->atRest());
    const int front = int(std::lround(picker->yawDegrees() / 15));
    ASSERT_GE(front, 0);
    ASSERT_LT(front, int(levels.size()));
    EXPECT_EQ(
        LevelWheelEntries::FrontLevel(picker->transform().localEulerAngles().y, int(levels.size())),
        front);
    mb::GameObject* tile = Obj("LevelSelectionListener(Clone)/Wheel/" + std::to_string(front + 1));
    ASSERT_NE(tile, nullptr);
    const mb::Vector3 out = tile->transform().rotation() * mb::Vector3{0, 0, -1};
    EXPECT_NEAR(out.x, 0, 1e-3);
    EXPECT_NEAR(out.z, -1, 1e-3);
    EXPECT_EQ(TextAt("LevelSelectionListener(Clone)/UI/Caption/Level"),
              "LEVEL " + LevelSelection::LevelNumber(front + 1));
  }
  mb::AudioClip::Unregister("PlayButton");
}

// Escape, as a phone's back key, leaves each shipped screen by its back button.
TEST_F(LevelSelectionTest, TheShippedScreensGoBackOnEscape) {
  std::vector<int16_t> pcm(441, 0);
  mb::AudioClip::Register(std::make_shared<mb::AudioClip>("PlayButton", 44100, 1, pcm));
  struct Case {
    const char* style;
    const char* screen;
  };
  const Case cases[] = {{"list", "LevelSelection(Clone)"},
                        {"wheel", "LevelSelectionListener(Clone)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    mb::Engine::Get().Reset();
    AddFixtures();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::Settings::Set("LevelSelectionStyle", c.style);
    LoadServices();
    Open("menus/LevelSelect");
    Run(0.5f);
    ASSERT_NE(mb::GameObject::Find(c.screen), nullptr);
    SoundRecorder sounds;
    mb::Input::InjectKey(mb::KeyCode::Escape, true);
    mb::Input::InjectKey(mb::KeyCode::Escape, false);
    Tick(3);
    EXPECT_EQ(mb::GameObject::Find(c.screen), nullptr);
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
  }
  mb::AudioClip::Unregister("PlayButton");
}

}  // namespace
}  // namespace menus_test
