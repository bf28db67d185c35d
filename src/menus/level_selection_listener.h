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
// same name make a pick (the name of the last press is kept after a pick), unless the pointer
// travelled more than a tap's slop (3 mm) from where it pressed: that was a drag, and a drag
// never picks (a spin that began on the offered level used to open its video). Only picks of
// levels the list has start a level.
//
// Spinning: the wheel turns with the finger, not by torque: the yaw follows the pointer's travel
// from the press position (a pointer that jumped before pressing does not fling the wheel), the
// same angle per centimetre on every screen (Screen::dpi). Let go, it carries on for a moment at
// the speed it was turning, then eases onto the nearest level within about half a second, and
// it never turns past the first or the last level (a little give at the ends while held). So at
// rest a level always faces the camera. Its RigidBody is made kinematic: the picker places it.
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
  static constexpr int kHighestLevelNumber = 40;
  static constexpr float kDegreesPerCentimetre = 10;  // of pointer travel: 1.5 cm per level
  static constexpr float kTapSlopMillimetres = 3;     // farther from the press is a drag
  static constexpr float kSnapSmoothSeconds = 0.09f;  // settles onto a level within 0.5 s
  static constexpr float kFlingSeconds = 0.25f;       // how long a let-go spin carries on
  static constexpr float kEndGive = 0.3f;             // share of a drag past an end that shows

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

  // The wheel's yaw (degrees) and whether it rests on a level, no finger holding it.
  float yawDegrees() const { return yaw_; }
  bool atRest() const;
  // Pixels of pointer travel per centimetre on this screen.
  static float PixelsPerCentimetre();

 private:
  void PointerDown(const mb::Vector2& at);
  void PointerMove(const mb::Vector2& at);
  void PointerUp(const mb::Vector2& at, bool canPick);
  void Ease();
  void ApplyYaw();
  float LastYaw() const;

  bool held_ = false;
  int finger_ = -1;         // the touch that holds the wheel
  mb::Vector2 pressAt_{0};  // pixels
  bool dragged_ = false;    // travelled past the slop since the press
  float yawAtPress_ = 0;    // degrees
  float yaw_ = 0;           // degrees about the wheel's up axis
  float yawVelocity_ = 0;   // degrees per second
  float target_ = 0;        // degrees: the level the wheel eases onto
};
