// The bike screen over a fixture of three bikes (one free, two for sale), and the stand's
// display copies.
#include "menus/character_selection.h"

#include <gtest/gtest.h>

#include "audio/sound_bank.h"
#include "audio/sound_recorder.h"
#include "bike/bike_types.h"
#include "menus/bike_showcase.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"
#include "progress_fixture.h"

namespace menus_test {
namespace {

// The text starts as a question mark, so a label the screen never wrote to can be told from one it
// set.
std::string Label(const std::string& name) {
  return R"({"name": ")" + name +
         R"(", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]})";
}
// The object's name doubles as the method its click calls, so tapping LeftButton runs LeftButton
// on the screen. Positions count from the bottom left corner, and the buttons are 160 wide, so
// callers must space them further apart than that for a tap to hit only one.
std::string Button(const std::string& name, int x, int y) {
  return R"({"name": ")" + name + R"(", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [160, 160]},
    {"type": "Image", "sprite": "button", "raycastTarget": true},
    {"type": "Button", "onClick": {"target": {"ref": ""}, "method": ")" +
         name + R"("}}]})";
}

// Opens the selection screen over a small hand-written menu instead of the shipped one, so bikes,
// prices and button places are known. The helpers read back what the player would see: label texts
// and which bikes stand on the stage.
class CharacterSelectionTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    AddBikes();
  }
  // Kept apart from SetUp because a test that resets the engine has to register the templates
  // again before opening the screen.
  static void AddBikes() {
    AddFixtures();
    // Indices 0, 1 and 2 of the list are Free One (A), Racer (B, 500 coins) and Beast (C, 900
    // coins). Next and previous menu are the same template, so leaving by Play or by Back ends on
    // Back(Clone) either way.
    AddTemplate("test/Bikes", R"({"name": "Bikes", "components": [
      {"type": "Canvas", "referenceResolution": [1920, 1080], "matchMode": "ShorterSide"},
      {"type": "CharacterSelection", "AvailableCredit": {"ref": "Coins"}, "TotalStars": {"ref": "Stars"},
       "UnlockLockButton": {"ref": "UnlockCharacterButton"}, "CharacterPriceTag": {"ref": "Price"},
       "CharacterNameText": {"ref": "Name"}, "NextMenu": {"template": "test/Back"},
       "PreviousMenu": {"template": "test/Back"}, "CharacterArray": [
         {"CharacterName": "Free One", "characterObject": {"ref": "Stand/A"}, "Islocked": false, "PriceToUnlock": 0},
         {"CharacterName": "Racer", "characterObject": {"ref": "Stand/B"}, "Islocked": true, "PriceToUnlock": 500},
         {"CharacterName": "Beast", "characterObject": {"ref": "Stand/C"}, "Islocked": true, "PriceToUnlock": 900}]}],
      "children": [)" + Label("Coins") +
                                  ", " + Label("Stars") + ", " + Label("Name") + ", " +
                                  Label("Price") + R"(,
        {"name": "Stand", "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]},
        )" + Button("LeftButton", 100, 900) +
                                  ", " + Button("RightButton", 400, 900) + ", " +
                                  Button("UnlockCharacterButton", 100, 500) + ", " +
                                  Button("PlayButton", 400, 500) + ", " +
                                  Button("BackButton", 700, 500) + "]}");
  }
  CharacterSelection* OpenBikes() {
    mb::GameObject* o = Open("test/Bikes");
    return o ? o->GetComponent<CharacterSelection>() : nullptr;
  }
  static std::string TextOf(const std::string& path) {
    mb::GameObject* o = mb::GameObject::Find(path);
    auto* t = o ? o->GetComponent<mb::Text>() : nullptr;
    // The marker for a missing label differs from an empty text, so a wrong path does not look
    // like a blank label.
    return t ? t->text : "<none>";
  }
  // Joins the names of the visible bikes in order. Two bikes left on at once read as "AB", so
  // comparing with one letter also proves that the others are hidden.
  static std::string BikesShown() {
    std::string s;
    for (const char* b : {"A", "B", "C"}) {
      if (Shown(std::string("Bikes(Clone)/Stand/") + b)) s += b;
    }
    return s;
  }
};

TEST_F(CharacterSelectionTest, AFreeBikeIsUnlockedForGoodOnFirstDisplay) {
  // Coins and stars are stored before the screen opens, since it writes its labels from the stored
  // values at that moment.
  PlayerPrefsManager::AddCredit(1234);
  PlayerPrefsManager::TotalStars(7);
  LoadServices();
  CharacterSelection* screen = OpenBikes();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(TextOf("Coins"), "1234");
  EXPECT_EQ(TextOf("Stars"), "7");
  EXPECT_EQ(TextOf("Name"), "Free One");
  EXPECT_FALSE(Shown("UnlockCharacterButton"));
  EXPECT_EQ(TextOf("Price"), "?");  // no price for an unlocked bike
  EXPECT_TRUE(screen->characterIsUnlock);
  // A bike that is free in the list must also be recorded as unlocked in the preferences, while a
  // bike that is for sale must not be touched by the display.
  EXPECT_TRUE(PlayerPrefsManager::GetChracterUnlockStatus("Free One"));
  EXPECT_FALSE(PlayerPrefsManager::GetChracterUnlockStatus("Racer"));
  EXPECT_EQ(BikesShown(), "A");
}

TEST_F(CharacterSelectionTest, BrowsingWrapsAroundAndStoresEachBikeShown) {
  LoadServices();
  ASSERT_NE(OpenBikes(), nullptr);
  struct Step {
    const char* button;
    int bike;
    const char* shown;
    const char* name;
    bool locked;
  };
  // Starts on bike 0, so the first step left wraps to 2 and the next step right wraps back to 0.
  // The remaining steps go through all three and wrap once more.
  const Step steps[] = {{"LeftButton", 2, "C", "Beast", true},
                        {"RightButton", 0, "A", "Free One", false},
                        {"RightButton", 1, "B", "Racer", true},
                        {"RightButton", 2, "C", "Beast", true},
                        {"RightButton", 0, "A", "Free One", false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " to " + s.name);
    // A new recorder per step counts the sounds of one tap only.
    SoundRecorder sounds;
    Tap(s.button);
    // The running value and the stored one must move together on every step, locked bikes
    // included.
    EXPECT_EQ(Constants::CurrentCharacter, s.bike);
    EXPECT_EQ(PlayerPrefsManager::CurrentCharacter(), s.bike);
    EXPECT_EQ(BikesShown(), s.shown);
    EXPECT_EQ(TextOf("Name"), s.name);
    EXPECT_EQ(Shown("UnlockCharacterButton"), s.locked);
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 1);
  }
}

TEST_F(CharacterSelectionTest, BuyingTakesExactlyThePriceAndOneCoinShortChangesNothing) {
  struct Case {
    const char* name;
    int coins;
    bool bought;
    int coinsAfter;
    const char* toast;
  };
  const Case cases[] = {{"exact coins", 500, true, 0, "Toast: Character Unlocked!!"},
                        {"one coin short", 499, false, 499, "Toast: Not Enough Credit!!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: the reset comes first, then the templates, then a cleared preference
    // store, and only then the coins and the chosen bike. With the old store kept, the Racer
    // bought in the first case would already be owned in the second.
    mb::Engine::Get().Reset();
    AddBikes();
    mb::PrefStore::SetMain(nullptr);
    PlayerPrefsManager::AddCredit(c.coins);
    PlayerPrefsManager::CurrentCharacter(1);  // Racer, 500 coins
    LoadServices();
    CharacterSelection* screen = OpenBikes();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(TextOf("Price"), "500");
    mb::LogCapture log;
    SoundRecorder sounds;
    Tap("UnlockCharacterButton");
    // Toasts are recognised by their log line, so the capture has to exist before the tap.
    EXPECT_TRUE(log.Contains(c.toast));
    // With 500 coins the purchase leaves 0; with 499 it is refused and all 499 remain, so no part
    // of the price is taken.
    EXPECT_EQ(PlayerPrefsManager::AvailableCredit(), c.coinsAfter);
    EXPECT_EQ(PlayerPrefsManager::GetChracterUnlockStatus("Racer"), c.bought);
    EXPECT_EQ(screen->characterIsUnlock, c.bought);
    EXPECT_EQ(Shown("UnlockCharacterButton"), !c.bought);
    EXPECT_EQ(TextOf("Coins"), std::to_string(c.coins));  // written when the screen opened
    // Play goes on only with the bike unlocked.
    Tap("PlayButton");
    // Play closes the screen and opens the next menu exactly when the bike was bought; a refused
    // press leaves the screen up and opens nothing.
    EXPECT_EQ(mb::GameObject::Find("Bikes(Clone)") == nullptr, c.bought);
    EXPECT_EQ(mb::GameObject::Find("Back(Clone)") != nullptr, c.bought);
    // One sound for the unlock tap and one for Play, also when the press is refused.
    EXPECT_EQ(sounds.Count("DefaultButtonSfx"), 2);
    // A locked bike answers the press: a toast says what to do and the unlock button pulses,
    // then comes back to its size.
    EXPECT_EQ(log.Contains(std::string("Toast: ") + CharacterSelection::kLockedPlayMessage),
              !c.bought);
    if (!c.bought) {
      EXPECT_TRUE(screen->pulsing());
      Run(0.2f);
      // At 0.2 s the button is in mid-pulse, over 5 percent larger than normal. Running the full
      // pulse length on top of that surely passes its end, and the scale must then be exactly 1
      // again.
      EXPECT_GT(mb::GameObject::Find("UnlockCharacterButton")->transform().localScale().x, 1.05f);
      Run(CharacterSelection::kPulseSeconds);
      EXPECT_FALSE(screen->pulsing());
      EXPECT_FLOAT_EQ(mb::GameObject::Find("UnlockCharacterButton")->transform().localScale().x,
                      1.0f);
    }
  }
}

TEST_F(CharacterSelectionTest, BackingOutOnALockedBikeKeepsItAsTheStoredBike) {
  LoadServices();
  ASSERT_NE(OpenBikes(), nullptr);
  // One step right from the free bike selects Racer, which is locked and is not bought here.
  Tap("RightButton");
  Tap("BackButton");
  EXPECT_EQ(mb::GameObject::Find("Bikes(Clone)"), nullptr);
  EXPECT_NE(mb::GameObject::Find("Back(Clone)"), nullptr);
  // Leaving does not fall back to an unlocked bike, so the stored bike can be a locked one, and
  // code that reads the index must not take it as proof of ownership.
  EXPECT_EQ(PlayerPrefsManager::CurrentCharacter(), 1);
  EXPECT_EQ(Constants::CurrentCharacter, 1);
}

TEST_F(CharacterSelectionTest, AStoredBikeOutsideTheListIsTakenAsTheFirst) {
  // With three bikes the valid indices are 0 to 2, so 7 lies outside the list. The screen must
  // also write 0 back to the store, or the bad index would return on the next opening.
  PlayerPrefsManager::CurrentCharacter(7);
  LoadServices();
  ASSERT_NE(OpenBikes(), nullptr);
  EXPECT_EQ(Constants::CurrentCharacter, 0);
  EXPECT_EQ(PlayerPrefsManager::CurrentCharacter(), 0);
  EXPECT_EQ(BikesShown(), "A");
}

// On the stand the rider sits as he rides: hands on the grips, feet on the pegs (his bones
// alone stood him up inside the bike).
TEST_F(CharacterSelectionTest, TheRiderOnTheStandSitsWithHandsAndFeetOnTheBike) {
  // The shipped bike template names these types and the game's sounds (the copy keeps none).
  mb::RegisterPhysicsTypes();
  mb::SoundBank::RegisterClips();
  RegisterBikeTypes();
  // The stand is raised by 1 and turned by 30 degrees, so hands and feet placed without regard to
  // its position and rotation would miss their points.
  LoadScene(R"({"objects": [{"name": "Stand", "position": [0, 1, 0], "rotation": [0, 30, 0],
      "components": [{"type": "BikeShowcase", "bike": {"template": "bikes/police_bike"}}]}]})");
  Run(0.5f);
  // Each pair names the last bone of a limb and the point on the bike it has to reach, both
  // relative to the bike's MainBody.
  const std::pair<const char*, const char*> limbs[] = {
      {"Rider/Hips/Chest/UpperArmR/ForearmR/HandR", "Steer/GripR"},
      {"Rider/Hips/Chest/UpperArmL/ForearmL/HandL", "Steer/GripL"},
      {"Rider/Hips/ThighR/ShinR/FootR", "PegR"},
      {"Rider/Hips/ThighL/ShinL/FootL", "PegL"}};
  for (const auto& [end, point] : limbs) {
    SCOPED_TRACE(end);
    mb::GameObject* e = Obj(std::string("Stand/PoliceBike/MainBody/") + end);
    mb::GameObject* p = Obj(std::string("Stand/PoliceBike/MainBody/") + point);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(p, nullptr);
    // World positions are compared, because the bone and its target hang under different parents.
    EXPECT_LT(glm::distance(e->transform().position(), p->transform().position()),
              0.08f);  // as near as the limbs reach
  }
}

TEST_F(CharacterSelectionTest, TheStandShowsALookAlikeWithoutPhysics) {
  // A small bike with everything the copy must handle: physics on the root and on a wheel, a
  // coloured mesh, a nested child, and an inactive child that has a mesh of its own.
  AddTemplate("test/Toy", R"({"name": "Toy", "components": [{"type": "RigidBody", "mass": 200},
      {"type": "BoxCollider", "size": [1, 1, 2]}],
    "children": [
      {"name": "Body", "position": [0, 0.5, 0.2], "components": [
        {"type": "MeshFilter", "mesh": {"primitive": "box", "size": [0.4, 0.3, 1.2]}},
        {"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1, 1]}}],
       "children": [{"name": "Wheel", "position": [0, -0.3, 0.6], "components": [
        {"type": "SphereCollider", "radius": 0.3},
        {"type": "MeshFilter", "mesh": {"primitive": "cylinder"}}, {"type": "MeshRenderer"}]}]},
      {"name": "Hidden", "active": false, "components": [
        {"type": "MeshFilter", "mesh": {"primitive": "sphere"}}, {"type": "MeshRenderer"}]}]})");
  LoadScene(R"({"objects": [{"name": "Stand", "position": [0, 1, 0], "components": [
      {"type": "BikeShowcase", "bike": {"template": "test/Toy"}}]}]})");
  // A body with mass left free for a second would fall by several metres, so the height check
  // below would show a RigidBody that was kept.
  Run(1.0f);
  mb::GameObject* body = Obj("Stand/Toy/Body");
  ASSERT_NE(body, nullptr);
  // The stand's height of 1 plus the body's own 0.5 gives 1.5.
  EXPECT_NEAR(body->transform().position().y, 1.5f, 1e-4);  // stays where it was built
  EXPECT_NE(Obj("Stand/Toy/Body/Wheel"), nullptr);
  // Inactive parts are left out of the copy altogether, not copied and hidden.
  EXPECT_EQ(mb::GameObject::Find("Stand/Toy/Hidden"), nullptr);
  EXPECT_EQ(body->GetComponent<mb::MeshRenderer>()->material.color, mb::Color(0.9f, 0.1f, 0.1f, 1));
  // The search covers the whole scene, so neither the root's body and box nor the wheel's sphere
  // may survive anywhere.
  EXPECT_EQ(mb::GameObject::FindObjectOfType<mb::RigidBody>(), nullptr);
  EXPECT_EQ(mb::GameObject::FindObjectOfType<mb::Collider>(), nullptr);
}

}  // namespace
}  // namespace menus_test
