// The level-selection screens' entries, made from the one list of levels (assets/levels.json,
// LevelList) when a screen is created, so that a level added there appears on both screens.
// Each builder copies a prototype kept inactive in the screen's template once per level, names
// the copy as the screen expects, and fills the screen's LevelsArray (entry or object, and the
// level's time limit) before the screen starts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace mb {
class Camera;
class RectTransform;
class Text;
}  // namespace mb

class LevelSelection;
class LevelSelectionListener;

// The flat list: entries side by side in the scroll view's content, named "0", "1", ...
// Both faces get the level's number and title, and under the stars the level's best time
// ("BEST 0:19.65", nothing without a best run); face 1 shows on the entry of the current level
// as the screen opens, face 0 on the others.
class LevelListEntries : public mb::Component {
  MB_COMPONENT(LevelListEntries)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<LevelSelection> screen;
  mb::Ref<mb::GameObject> prototype;   // an entry (two faces), inactive
  mb::Ref<mb::RectTransform> content;  // the scroll view's content panel
  float firstX = 60;                   // canvas units from the content's left edge
  float spacing = 360;                 // canvas units between entry origins

  void Awake() override;
  void Start() override;

 private:
  std::vector<mb::Ref<mb::GameObject>> made_;
};

// The 3D picker: level objects round the wheel, level i at -15 i degrees (the picker turns the
// wheel by +15 degrees per current level, bringing the current one to the front), each facing
// out, named by its 1-based number, with its number in block digits. More than 24 levels go
// round again, one `lapRise` higher. The dark places of the three stars ("Tile/StarSlots") show
// on unlocked levels only. The wheel's centre of mass is put on its hub so that it
// spins in place however the levels are spread. A caption names the level at the front and
// its best time.
// While the picker is up it widens the main camera's view on narrow (portrait) screens just
// enough that the front level and its neighbours are whole (`keepInView`), and gives the camera
// its own field of view back when the picker goes.
class LevelWheelEntries : public mb::Component {
  MB_COMPONENT(LevelWheelEntries)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<LevelSelectionListener> picker;
  mb::Ref<mb::GameObject> prototype;  // a level object, inactive
  float radius = 6;                   // world units, hub to level object
  float lapRise = 2.2f;               // world units per full turn of levels
  mb::Ref<mb::Text> caption;          // "LEVEL 03", or null
  mb::Ref<mb::Text> title;            // the level's title
  mb::Ref<mb::Text> status;           // what a tap on the front level does
  mb::Ref<mb::Text> best;             // the front level's best time, or empty; may be null
  float keepInView = 0;  // world units either side of the front level kept on screen; 0: off

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // The vertical field of view (degrees) that shows `halfWidth` either side of a point
  // `distance` ahead on a screen of `aspect` (width / height), never less than `baseDegrees`.
  static float FieldOfViewToShow(float halfWidth, float distance, float aspect, float baseDegrees);

  // The level index facing the front for a wheel turned `yawDegrees` about its up axis.
  static int FrontLevel(float yawDegrees, int levelCount);

 private:
  void Frame();
  int shownFront_ = -1;
  int shownUnlocked_ = -1;
  mb::Ref<mb::Camera> framed_;  // the camera whose view is widened
  float cameraFov_ = 0;         // its own field of view, degrees
};
