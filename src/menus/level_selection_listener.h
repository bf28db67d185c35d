// LevelSelectionListener: the 3D level picker. The levels are objects on a wheel that the player
// spins by dragging (finger or mouse) and picks by tapping; a pick of an unlocked level leads
// straight to the loading overlay. It follows the level numbering of LevelSelection (0-based
// indices, U = highest unlocked, level U + 1 offered for the "UnlockNextLevel" video) and fills
// the level tables of Constants when it starts.
//
// The component sits on the wheel (which carries the RigidBody the drag spins); the picker's
// root object carries the tag "LevelSelection" and is what leaving destroys. Its start-up turns
// the wheel to 15 degrees per current level about its up axis, so level i sits at -15 i degrees
// on the wheel (LevelWheelEntries lays them out so). AdsManager runs the start-up again after it
// grants "UnlockNextLevel", so the new unlock shows at once.
//
// A level (Levels::LevelParentObj), children by index: 0 the lock badge (a SpriteDisplay),
// 1-3 the stars. The pickable object of a level carries a collider, a tag containing
// "LevelObject" and its 1-based number as its name ("1" ... "40").
//
// Picking: a ray from the main camera through the touch or mouse point, at most 100 world units;
// it picks when the first thing hit is tagged "...LevelObject...". A press and a release on the
// same name make a pick (no drag threshold: a spin in between still counts, and the name of the
// last press is kept after a pick). Only picks of levels the list has start a level.
//
// Hardening: a stored current level outside the list is taken as the nearest level of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/ui/sprite.h"

namespace mb {
class AudioSource;
}  // namespace mb

class LevelSelectionListener : public mb::Component {
  MB_COMPONENT(LevelSelectionListener)
 public:
  static void Reflect(mb::Reflector& r);

  struct Levels {
    static void Reflect(mb::Reflector& r);
    mb::Ref<mb::GameObject> LevelParentObj;  // the level's object on the wheel
    int32_t levelTimeInSeconds = 0;          // the level's time limit, whole seconds
  };

  static constexpr int kDegreesPerLevel = 15;
  static constexpr float kPickDistance = 100;  // world units
  static constexpr float kTouchTorqueGain = 15;
  static constexpr float kMouseTorqueGain = 10;
  static constexpr int kHighestLevelNumber = 40;

  static mb::Ref<LevelSelectionListener> instance;  // set by every start-up
  static mb::Ref<mb::Transform> highlighter;        // declared; the picker does not use it
  mb::Ref<mb::AudioSource> swipe;                   // played when a level is chosen
  mb::Ref<mb::GameObject> levelSelectionObject;     // the wheel with the RigidBody
  bool mousePress = false;
  mb::Vector2 initialMousePosition{0, 0};  // pixels, the mouse in the previous frame
  std::string selectedName;                // the level object under the last press
  std::vector<Levels> LevelsArray;
  mb::Ref<mb::GameObject> NextMenu;      // template: the loading overlay
  mb::Ref<mb::GameObject> PreviousMenu;  // template: the screen BackButton returns to
  mb::Sprite videoSprite;
  std::string currentGamePackageName1;
  std::string currentGamePackageName2;
  std::string currentGamePackageName3;
  mb::Ref<mb::GameObject> iconAdsButton1;
  mb::Ref<mb::GameObject> iconAdsButton2;
  mb::Ref<mb::GameObject> iconAdsButton3;

  // The start-up routine: safe to run again at any time.
  void Start() override;
  void Update() override;

  void ForMobile();
  void ForMouse();
  void LevelObjectClicked(const std::string& name);
  void InitializeMission();
  void BackButton();
  void WatchRewardedVideoToUnlockNextLevel();
  void ShowLevelSelectionIcon();
  void OnIconClick(int i);

  // The name of the level object the main camera sees first at `screenPoint` (pixels, origin
  // bottom-left), or "" when the ray hits nothing or something else first.
  static std::string Pick(const mb::Vector2& screenPoint);

 private:
  void AddSpin(float torqueAboutUp);
};
