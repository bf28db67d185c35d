// The progression screens over small fixture templates: a flat level list of four levels
// (entries "0" ... "3", each with the two faces of six children the screen writes), and a 3D
// picker of four level objects "1" ... "4" in a row on a free-spinning wheel in front of the main
// camera. Both take 40, 50, 60 and 70 s as their levels' time limits. The main-menu fixture gives
// the audio manager (sounds show in the log), the stand-in loading overlay and the helpers.
#pragma once

#include <string>

#include "main_menu_fixture.h"
#include "platform/render/camera.h"
#include "platform/scene/transform.h"

namespace menus_test {

// Runs the level-choosing screens against small templates built from JSON text, so a test knows
// every name, position and time limit in them. Set-up registers the templates and the service
// settings; a test may then start the audio and advertising managers, and opens a screen by its
// template path. The builders for the flat list and the wheel both read their time limits from
// this one array, so the two screens stay in step. Flat entries count from 0 and wheel objects
// from 1: the 60 s level is "2" in the list and "3" on the wheel.
inline const int kFixtureTimes[4] = {40, 50, 60, 70};

class ProgressTest : public MainMenuTest {
 protected:
  // The base set-up has to run first, because the templates name their components by type and
  // those types are registered there. The settings are stored here and not in LoadServices, so a
  // test body can still override one before the advertising manager is created.
  void SetUp() override {
    MainMenuTest::SetUp();
    AddFixtures();
    mb::Settings::Set("AnalyticsKey", "AB12CD34EF56GH78IJ90");
    mb::Settings::Set("VideoAdsGameId", "1234567");
    mb::Settings::Set("DisplayRewardedId", "unit-rewarded");
    mb::Settings::Set("DisplayAdsFill", "never");
    mb::Settings::Set("VideoAdsFill", "never");
  }

  // The audio manager (as the main-menu fixture has it) and the advertising manager from its
  // template; no main menu.
  void LoadServices() {
    LoadScene(R"({"objects": [
      {"name": "AudioManager", "tag": "AudioManager", "components": [
        {"type": "AudioSource"},
        {"type": "AudioManager", "AudioList": [
          {"name": "Music", "volume": 0.4, "loop": true, "clip": [{"clip": "MenuTestTone"}]}]}]}]})");
    // If the template is missing, this step is skipped without a failure, so a test that depends
    // on the manager should check for it. The tick after it gives the new objects a frame before
    // the test looks at them.
    if (mb::GameObject* t = mb::Resources::Load("AdsManager")) mb::Instantiate(t);
    Tick();
  }

  // Leaving a screen drops the templates nothing references: cases in a loop add them again.
  static void AddFixtures() {
    // Both screens name this bare object as their PreviousMenu, so a test can tell by its name
    // that a screen was left backwards.
    AddTemplate("test/Back", R"({"name": "Back", "components": []})");
    AddTemplate("test/Levels", FlatListJson());
    AddTemplate("test/Picker", PickerJson());
  }

  // Returns void because ASSERT_* can only leave a void function. A failure ends this call alone:
  // AddFixtures still goes on to the next template, and the later Open of the bad path fails too.
  static void AddTemplate(const std::string& path, const std::string& json) {
    std::string error;
    mb::Json doc;
    ASSERT_TRUE(mb::SceneFile::Parse(json, path, doc, error)) << error;
    mb::GameObject* t = mb::SceneFile::BuildTemplate(doc, path, error);
    ASSERT_NE(t, nullptr) << error;
    mb::Resources::Add(path, t);
  }

  // One face of a flat entry, with its children in the order Number, Lock, Star1 to Star3,
  // Caption. The texts and the empty stars are placeholders that differ from real values, such as
  // "--" for a number, so a test can see whether the screen wrote them.
  static std::string Face(const std::string& name) {
    std::string stars;
    for (int k = 1; k <= 3; ++k) {
      // Each star begins with its own comma, so the three can be spliced straight after Lock.
      stars += R"(, {"name": "Star)" + std::to_string(k) +
               R"(", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]},
                  {"type": "Image", "sprite": "star_empty"}]})";
    }
    return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}], "children": [
      {"name": "Number", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "--"}]},
      {"name": "Lock", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "lock_badge"}]})" +
           stars + R"(,
      {"name": "Caption", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "caption"}]}]})";
  }

  static std::string FlatListJson() {
    std::string entries, levels;
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i);
      // Entry centres lie at x = 150, 400, 650 and 900. At 200 wide they leave gaps of 50, so a
      // tap on a centre can't touch a neighbour, and the row ends at 1000, inside the 1080 px
      // portrait screen at scale 1.
      entries += std::string(i ? ", " : "") + R"({"name": ")" + n + R"(", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0.5, 0.5],
         "anchoredPosition": [)" +
                 std::to_string(150 + 250 * i) + R"(, 0], "sizeDelta": [200, 300]},
        {"type": "Image", "sprite": "button_blue", "raycastTarget": true},
        {"type": "Button", "onClick": {"target": {"ref": ""}, "method": "LevelButton"}}],
        "children": [)" +
                 Face("Face0") + ", " + Face("Face1") + "]}";
      // The reference must spell the entry's path below the screen's root, "Content/" and its
      // name. Renaming Content or the entries means changing it here too.
      levels += std::string(i ? ", " : "") + R"({"LevelParentObj": {"ref": "Content/)" + n +
                R"("}, "levelTimeInSeconds": )" + std::to_string(kFixtureTimes[i]) + "}";
    }
    return R"({"name": "Levels", "components": [
      {"type": "Canvas", "referenceResolution": [1920, 1080], "matchMode": "ShorterSide"},
      {"type": "LevelSelection", "LevelHighlighter": {"ref": "Highlighter"}, "starOnSprite": "star_gold",
       "videoSprite": "video_badge", "NextMenu": {"template": "game/Loading"},
       "PreviousMenu": {"template": "test/Back"}, "scroll": {"ref": "Scroll"},
       "LevelsArray": [)" +
           levels + R"(]}],
      "children": [
        {"name": "Highlighter", "components": [{"type": "RectTransform", "sizeDelta": [240, 340]},
                                               {"type": "Image", "sprite": "rounded"}]},
        {"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                            "sizeDelta": [0, 0]}], "children": [)" +
           entries + R"(]},
        {"name": "Scroll", "components": [{"type": "RectTransform"}, {"type": "ScrollRect", "content": {"ref": "Content"}}]},
        {"name": "StartButton", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 200], "sizeDelta": [300, 150]},
          {"type": "Image", "sprite": "button_green", "raycastTarget": true},
          {"type": "Button", "onClick": {"target": {"ref": ""}, "method": "StartButton"}}]},
        {"name": "BackButton", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "anchoredPosition": [150, -150], "sizeDelta": [150, 150]},
          {"type": "Image", "sprite": "button_red", "raycastTarget": true},
          {"type": "Button", "onClick": {"target": {"ref": ""}, "method": "BackButton"}}]}]})";
  }

  // Level objects 2 world units apart at x = -3, -1, 1, 3 on a wheel 10 units ahead of the camera.
  static std::string PickerJson() {
    std::string objects, levels;
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      // Every object starts with a comma because Spacer comes before them among the wheel's
      // children, which also makes the child index equal the level's name: "1" is child 1. For i =
      // 2 this gives "3" at x = 1. The colliders are 1.5 wide at a spacing of 2, leaving 0.5 free
      // between neighbours. Stars start inactive, so an active one was switched on by the screen.
      objects += R"(, {"name": ")" + n + R"(", "tag": "LevelObject", "position": [)" +
                 std::to_string(-3 + 2 * i) + R"(, 0, 0],
        "components": [{"type": "BoxCollider", "size": [1.5, 1.5, 1.5]}],
        "children": [
          {"name": "Badge", "components": [{"type": "SpriteDisplay", "sprite": "lock_badge", "looks": [
              {"sprite": "lock_badge", "model": {"ref": "Wheel/)" +
                 n + R"(/Badge/Lock"}},
              {"sprite": "video_badge", "model": {"ref": "Wheel/)" +
                 n + R"(/Badge/Video"}}]}],
           "children": [{"name": "Lock"}, {"name": "Video", "active": false}]},
          {"name": "Star1", "active": false}, {"name": "Star2", "active": false},
          {"name": "Star3", "active": false}]})";
      // Unlike the objects, these stand alone in their array, so the first has no comma.
      levels += std::string(i ? ", " : "") + R"({"LevelParentObj": {"ref": "Wheel/)" + n +
                R"("}, "levelTimeInSeconds": )" + std::to_string(kFixtureTimes[i]) + "}";
    }
    // References start below the root, at "Wheel/", without "Picker". The listener sits on the
    // wheel itself and has it as both swipe and levelSelectionObject. With no angular drag, a spin
    // does not die down by itself.
    return R"({"name": "Picker", "tag": "LevelSelection", "children": [
      {"name": "PickerCamera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 60}]},
      {"name": "Wheel", "position": [0, 0, 10], "components": [
        {"type": "RigidBody", "mass": 1, "useGravity": false, "angularDrag": 0, "constraints": 94},
        {"type": "AudioSource", "clip": {"clip": "MenuTestTone"}},
        {"type": "LevelSelectionListener", "swipe": {"ref": "Wheel"}, "levelSelectionObject": {"ref": "Wheel"},
         "NextMenu": {"template": "game/Loading"}, "PreviousMenu": {"template": "test/Back"},
         "videoSprite": "video_badge", "LevelsArray": [)" +
           levels + R"(]}],
       "children": [{"name": "Spacer"})" +
           objects + R"(]}]})";
  }

  // Opens a fixture screen (or a shipped one) from its template, with one frame for Start.
  static mb::GameObject* Open(const std::string& path) {
    // A missing template is reported and gives null, so callers must check the result before using
    // it. EXPECT is used because this function returns a value.
    mb::GameObject* t = mb::Resources::Load(path);
    EXPECT_NE(t, nullptr) << path;
    if (!t) return nullptr;
    mb::GameObject* o = mb::Instantiate(t);
    Tick();
    return o;
  }

  // Gives the point a finger must touch to hit a 3D object, as ScreenRect does for UI. It is
  // worked out from the current position, so ask again after the wheel has turned. A missing
  // object or camera gives (-1, -1), a point off the screen; only the missing object is reported
  // as a failure.
  static mb::Vector2 OnScreen(const std::string& path) {
    mb::GameObject* o = Obj(path);
    mb::Camera* camera = mb::Camera::main();
    if (!o || !camera) return {-1, -1};
    mb::Vector3 p = camera->WorldToScreenPoint(o->transform().position());
    return {p.x, p.y};
  }
};

}  // namespace menus_test
