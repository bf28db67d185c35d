/*
 * Turns a wheel of levels by pointer and starts the level that is tapped. Each frame Update feeds
 * touches or the mouse into PointerDown, PointerMove and PointerUp, lets Ease run when nothing
 * holds the wheel, and then writes the yaw to the transform. While held, the pointer sets yaw_
 * directly; on release a target_ is chosen and Ease closes the gap. A release that was not a drag
 * goes through Pick to LevelObjectClicked, which stores the level and leaves for the overlay or
 * offers the video. Start must run first, as it sets the yaw and sizes the level tables in
 * Constants.
 */
#include "menus/level_selection_listener.h"

#include <algorithm>
#include <cmath>

#include "ads/ads_manager.h"
#include "ads/promoted_icons.h"
#include "menus/level_index.h"
#include "menus/menu_screen.h"
#include "menus/sprite_display.h"
#include "platform/app/application.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/loop/resources.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

mb::Ref<LevelSelectionListener> LevelSelectionListener::instance;
mb::Ref<mb::Transform> LevelSelectionListener::highlighter;

namespace {
constexpr const char* kButtonSfx = "DefaultButtonSfx";
// Handed to FindWithTag as the full tag of the picker's root, while kLevelObjectTag below is
// searched for as a part of a tag.
constexpr const char* kRootTag = "LevelSelection";
constexpr const char* kLevelObjectTag = "LevelObject";
constexpr int kMouseLeft = 0;
}  // namespace

void LevelSelectionListener::Levels::Reflect(mb::Reflector& r) {
  r.Field("LevelParentObj", &Levels::LevelParentObj);
  r.Field("levelTimeInSeconds", &Levels::levelTimeInSeconds);
}

void LevelSelectionListener::Reflect(mb::Reflector& r) {
  r.Field("swipe", &LevelSelectionListener::swipe);
  r.Field("levelSelectionObject", &LevelSelectionListener::levelSelectionObject);
  r.Field("mousePress", &LevelSelectionListener::mousePress);
  r.Field("initialMousePosition", &LevelSelectionListener::initialMousePosition);
  r.Field("selectedName", &LevelSelectionListener::selectedName);
  r.Field("LevelsArray", &LevelSelectionListener::LevelsArray);
  r.Field("NextMenu", &LevelSelectionListener::NextMenu);
  r.Field("PreviousMenu", &LevelSelectionListener::PreviousMenu);
  r.Field("videoSprite", &LevelSelectionListener::videoSprite);
  r.Field("currentGamePackageName1", &LevelSelectionListener::currentGamePackageName1);
  r.Field("currentGamePackageName2", &LevelSelectionListener::currentGamePackageName2);
  r.Field("currentGamePackageName3", &LevelSelectionListener::currentGamePackageName3);
  r.Field("iconAdsButton1", &LevelSelectionListener::iconAdsButton1);
  r.Field("iconAdsButton2", &LevelSelectionListener::iconAdsButton2);
  r.Field("iconAdsButton3", &LevelSelectionListener::iconAdsButton3);
  r.Method("LevelObjectClicked", &LevelSelectionListener::LevelObjectClicked);
  r.Method("InitializeMission", &LevelSelectionListener::InitializeMission);
  r.Method("BackButton", &LevelSelectionListener::BackButton);
  r.Method("WatchRewardedVideoToUnlockNextLevel",
           &LevelSelectionListener::WatchRewardedVideoToUnlockNextLevel);
  r.Method("ShowLevelSelectionIcon", &LevelSelectionListener::ShowLevelSelectionIcon);
  r.Method("OnIconClick", &LevelSelectionListener::OnIconClick);
}

// Resets the hold, the speed, the pointer state and both tables as well as the badges, so a second
// run does not inherit a half-finished drag.
void LevelSelectionListener::Start() {
  // 1. This picker; the stored current level, kept inside the list as the flat list keeps it
  //    (past the end is what the clear menu's next button leaves after the last level): turned
  //    to 15 degrees per level beyond the last, the wheel faced an empty place.
  instance = this;
  Constants::CurrentLevel = PlayerPrefsManager::CurrentLevel();
  // An empty list would give std::clamp a high bound of -1, below its low bound of 0, which it
  // does not allow.
  if (!LevelsArray.empty()) {
    Constants::CurrentLevel = std::clamp(Constants::CurrentLevel, 0, int(LevelsArray.size()) - 1);
  }
  // 2. Turn to the current level: a whole number of degrees, 15 per level. The picker places
  //    the wheel itself from now on.
  const int degrees = kDegreesPerLevel * Constants::CurrentLevel;
  // Yaw and target start equal with no speed, so Ease returns at once and atRest holds from the
  // first frame. Level 4 gives 60 degrees for both.
  yaw_ = target_ = float(degrees);
  yawVelocity_ = 0;
  held_ = false;
  finger_ = -1;
  transform().setLocalRotation(mb::math::Euler({0, float(degrees), 0}));
  if (mb::GameObject* wheel = levelSelectionObject.get()) {
    if (auto* body = wheel->GetComponent<mb::RigidBody>()) {
      // Any leftover spin is cleared before the body turns kinematic. From then on the rotation
      // comes from ApplyYaw, and physics must not compete with it.
      body->setAngularVelocity({0, 0, 0});
      body->setIsKinematic(true);
    }
  }
  // 3. Fresh level tables.
  const size_t n = LevelsArray.size();
  Constants::timePerLevel = std::vector<int32_t>(n, 0);
  Constants::starsPerLevel = std::vector<int32_t>(n, 0);
  // 4. Badges, stars and times. Stars are only ever shown here.
  const int unlocked = PlayerPrefsManager::GetUnlockLevels();
  for (size_t k = 0; k < n; ++k) {
    const int i = int(k);
    mb::GameObject* level = LevelsArray[k].LevelParentObj.get();
    mb::Transform* t = level ? &level->transform() : nullptr;
    // Tolerates a missing level object as well as a missing child, so an incomplete entry is
    // skipped while its time is still recorded below.
    auto child = [t](int index) -> mb::GameObject* {
      mb::Transform* c = t ? t->GetChild(index) : nullptr;
      return c ? &c->gameObject() : nullptr;
    };
    if (i <= unlocked) {
      if (mb::GameObject* badge = child(0)) badge->SetActive(false);
      const int stars = PlayerPrefsManager::GetLevelStars(i);
      for (int s = 1; s <= 3; ++s) {
        // Child s stands for the s-th star: a count of 2 turns on children 1 and 2. The loop's end
        // caps larger counts at 3.
        if (stars > s - 1) {
          if (mb::GameObject* star = child(s)) star->SetActive(true);
        }
      }
    }
    // The badge stays visible here and just changes its picture. Once the level is unlocked, a
    // rerun takes the branch above and hides it.
    if (i == unlocked + 1) {
      if (mb::GameObject* badge = child(0)) {
        if (auto* display = badge->GetComponent<SpriteDisplay>()) display->SetSprite(videoSprite);
      }
    }
    (*Constants::timePerLevel)[k] = LevelsArray[k].levelTimeInSeconds;
  }
  // 5. Pointer state.
  initialMousePosition = {0, 0};
  mousePress = false;
  selectedName.clear();
  // 6. Promoted games.
  ShowLevelSelectionIcon();
}

// Input comes first, so a release in this frame has already cleared held_ and set the target when
// Ease is considered. ApplyYaw comes last to show this frame's result.
void LevelSelectionListener::Update() {
  if (mb::Application::isMobilePlatform()) {
    ForMobile();
  } else {
    ForMouse();
  }
  if (!held_) Ease();
  ApplyYaw();
}

// The floor of 1 keeps the result above zero for a screen that reports 0 dpi, since PointerMove
// divides by it. At 96 dpi the result is about 37.8 pixels.
float LevelSelectionListener::PixelsPerCentimetre() {
  constexpr float kCentimetresPerInch = 2.54f;
  return std::max(1.0f, mb::Screen::dpi()) / kCentimetresPerInch;
}

// The size is raised to at least 1 before subtracting, because an unsigned 0 - 1 would wrap to a
// huge value. An empty list gives 0 and 20 levels give 285 degrees.
float LevelSelectionListener::LastYaw() const {
  return float(kDegreesPerLevel) * float(std::max<size_t>(LevelsArray.size(), 1) - 1);
}

// The exact float comparison works because Ease finally assigns target_ to yaw_ and zeroes the
// speed, rather than just coming close.
bool LevelSelectionListener::atRest() const {
  return !held_ && yawVelocity_ == 0 && yaw_ == target_;
}

// Catches a wheel that is still easing: its present yaw becomes the base for the drag and its
// speed is dropped. target_ keeps its old value until PointerUp replaces it.
void LevelSelectionListener::PointerDown(const mb::Vector2& at) {
  held_ = true;
  dragged_ = false;
  pressAt_ = at;
  yawAtPress_ = yaw_;
  yawVelocity_ = 0;
  std::string name = Pick(at);
  if (!name.empty()) selectedName = name;
}

// The yaw is worked out from the whole travel since the press, not added up frame by frame, so
// rounding does not build up and returning the pointer returns the wheel.
void LevelSelectionListener::PointerMove(const mb::Vector2& at) {
  if (!held_) return;
  const float perCm = PixelsPerCentimetre();
  const mb::Vector2 travel = at - pressAt_;
  // Millimetres become centimetres, then pixels: 3 mm at 37.8 pixels per centimetre is about 11
  // pixels. Once set, the flag stays set until the next press, even if the pointer comes back.
  if (glm::length(travel) > kTapSlopMillimetres * 0.1f * perCm) dragged_ = true;
  // Dragging to the left turns the wheel the positive way about its up axis.
  float yaw = yawAtPress_ - travel.x / perCm * kDegreesPerCentimetre;
  const float last = LastYaw();
  // Past an end, 0.3 of the excess shows. A computed -10 becomes -3, and with the last level at
  // 285 a computed 295 becomes 288.
  if (yaw < 0) yaw *= kEndGive;
  if (yaw > last) yaw = last + (yaw - last) * kEndGive;
  const float dt = mb::Time::deltaTime();
  // A frame of zero length would divide by zero in the speed below, so it keeps the previous
  // speed.
  if (dt > 0) {
    // Smoothed over a few frames: the speed a let-go wheel carries on with.
    const float now = (yaw - yaw_) / dt;
    // A 0.01 s frame moves the estimate a fifth of the way to the new speed, and one of 0.05 s or
    // longer takes it over whole. The cap at 1 prevents overshoot on slow frames.
    yawVelocity_ += (now - yawVelocity_) * std::min(1.0f, dt / 0.05f);
  }
  // Assigned after the speed, which needs the yaw of the previous call.
  yaw_ = yaw;
}

// Applies the final position first, so the last bit of travel counts towards both the drag test
// and the speed. A release with canPick false still settles the wheel.
void LevelSelectionListener::PointerUp(const mb::Vector2& at, bool canPick) {
  PointerMove(at);
  held_ = false;
  finger_ = -1;
  const float per = float(kDegreesPerLevel);
  // A tap adds no fling. After a drag, a yaw of 40 at 60 degrees per second carries to 40 + 60 *
  // 0.25 = 55.
  const float carried = yaw_ + (dragged_ ? yawVelocity_ * kFlingSeconds : 0.0f);
  // Rounds to a whole level and keeps it on the wheel: 55 / 15 is about 3.67, which rounds to 4
  // and gives 60 degrees. The clamp also brings a wheel held past an end back to it.
  target_ = std::clamp(std::round(carried / per) * per, 0.0f, LastYaw());
  yawVelocity_ = 0;  // the ease starts from the wheel's place; the fling is in the target
  if (!canPick || dragged_) return;
  std::string name = Pick(at);
  // Comes last because a pick may leave the picker, and by now the hold and target are settled.
  if (!name.empty() && name == selectedName) LevelObjectClicked(name);
}

void LevelSelectionListener::Ease() {
  const float dt = mb::Time::deltaTime();
  if (yaw_ == target_ || dt <= 0) return;
  // yawVelocity_ carries the motion from one frame to the next, which is why PointerUp clears it
  // before a new ease begins.
  yaw_ = mb::math::SmoothDamp(yaw_, target_, yawVelocity_, kSnapSmoothSeconds, dt);
  // Within a twentieth of a degree, nearly still, it is there: it rests exactly on the level.
  if (std::fabs(yaw_ - target_) < 0.05f && std::fabs(yawVelocity_) < 2.0f) {
    yaw_ = target_;
    yawVelocity_ = 0;
  }
}

void LevelSelectionListener::ApplyYaw() {
  transform().setLocalRotation(mb::math::Euler({0, yaw_, 0}));
}

// The first thing hit decides, so an object in front of a level blocks the pick. Failures share
// the empty string, which callers test before comparing names.
std::string LevelSelectionListener::Pick(const mb::Vector2& screenPoint) {
  mb::Camera* camera = mb::Camera::main();
  if (!camera) return "";
  const mb::Ray ray = camera->ScreenPointToRay(screenPoint);
  mb::RaycastHit hit;
  if (!mb::Physics::Raycast(ray.origin, ray.direction, hit, kPickDistance)) return "";
  mb::Transform* t = hit.transform();
  // A substring match, so longer tags that contain the word are accepted too.
  if (!t || t->gameObject().tag().find(kLevelObjectTag) == std::string::npos) return "";
  return t->gameObject().name();
}

void LevelSelectionListener::ForMobile() {
  // The first finger down holds the wheel; the others neither spin nor pick. The count is read
  // again after each touch: a pick may leave the picker mid-loop.
  for (int k = 0; k < mb::Input::touchCount(); ++k) {
    const mb::Touch touch = mb::Input::GetTouch(k);
    switch (touch.phase) {
      case mb::TouchPhase::Began:
        // A second finger landing must not take over the press position or finger_, or the wheel
        // would jump to follow it.
        if (held_) break;
        finger_ = touch.fingerId;
        PointerDown(touch.position);
        break;
      case mb::TouchPhase::Moved:
      // A resting finger is fed in too: with no change in yaw the speed estimate falls towards
      // zero, so holding still before letting go does not fling the wheel.
      case mb::TouchPhase::Stationary:
        if (held_ && touch.fingerId == finger_) PointerMove(touch.position);
        break;
      case mb::TouchPhase::Ended:
      case mb::TouchPhase::Canceled:
        // Lifting another finger leaves the hold in place.
        if (held_ && touch.fingerId == finger_) {
          // A cancelled touch releases the wheel and lets it settle, but cannot start a level.
          PointerUp(touch.position, touch.phase == mb::TouchPhase::Ended);
        }
        break;
    }
  }
}

void LevelSelectionListener::ForMouse() {
  const mb::Vector3 mouse = mb::Input::mousePosition();
  const mb::Vector2 point{mouse.x, mouse.y};
  if (mb::Input::GetMouseButtonDown(kMouseLeft)) {
    mousePress = true;
    PointerDown(point);
  }
  // Requires a press seen by this picker, so releasing a button that went down before Start ran
  // does nothing.
  if (mb::Input::GetMouseButtonUp(kMouseLeft) && mousePress) {
    mousePress = false;
    PointerUp(point, true);
  }
  // Checked after the release branch, so a frame that ends the press does not move the wheel again
  // once the target is set.
  if (mousePress) PointerMove(point);
  initialMousePosition = point;
}

// Object names count from 1 and stored indices from 0, so "5" means index 4. A name must pass the
// number limit and the list's size. With 3 as the highest unlocked index, "4" starts a level, "5"
// offers the video and "6" does nothing.
void LevelSelectionListener::LevelObjectClicked(const std::string& name) {
  const std::optional<int> a = menus::ParseWholeNumber(name);
  if (!a || *a < 1 || *a > kHighestLevelNumber) return;
  const int b = *a - 1;
  // A level the list does not have (a picker built with fewer levels than objects) has no
  // template to play: nothing happens, as for a name out of range.
  if (b >= int(LevelsArray.size())) return;
  const int unlocked = PlayerPrefsManager::GetUnlockLevels();
  if (b <= unlocked) {
    // Stored before InitializeMission, so the choice is in place when the overlay is created.
    Constants::CurrentLevel = b;
    PlayerPrefsManager::CurrentLevel(b);
    if (mb::AudioSource* s = swipe.get()) s->Play();
    InitializeMission();
  }
  // Compares against the value read before the branch above, so a single pick cannot both start a
  // level and open the video.
  if (b == unlocked + 1) WatchRewardedVideoToUnlockNextLevel();
}

// NextMenu and gameObject() are read after the root is passed to Destroy, so this order depends on
// destruction being put off rather than immediate.
void LevelSelectionListener::InitializeMission() {
  mb::Destroy(mb::GameObject::FindWithTag(kRootTag));
  mb::Resources::UnloadUnused();
  // Must precede Instantiate, because the overlay reads it as it starts.
  Constants::scenetoload = 1;
  if (mb::GameObject* next = NextMenu.get()) {
    mb::Instantiate(next);
  } else {
    mb::Log::Error("LevelSelectionListener on '" + gameObject().name() + "': no NextMenu template");
  }
}

// Unlike InitializeMission, this creates the next screen before removing the picker's root.
void LevelSelectionListener::BackButton() {
  menus::PlaySfx(kButtonSfx);
  if (mb::GameObject* previous = PreviousMenu.get()) {
    mb::Instantiate(previous);
  } else {
    mb::Log::Error("LevelSelectionListener on '" + gameObject().name() +
                   "': no PreviousMenu template");
  }
  mb::Destroy(mb::GameObject::FindWithTag(kRootTag));
}

// Passes the purpose and no level index, so the ads side must work out which level to unlock. A
// missing manager is logged and the picker stays usable.
void LevelSelectionListener::WatchRewardedVideoToUnlockNextLevel() {
  if (AdsManager* ads = AdsManager::Instance.get()) {
    ads->ShowRewardedVideo(AdsManager::kUnlockNextLevel);
  } else {
    mb::Log::Error("LevelSelectionListener: no AdsManager to show the video for the next level");
  }
}

// Also runs on each repeated start-up. The order of the three names must match the one in
// OnIconClick, or a tap would open another slot's game.
void LevelSelectionListener::ShowLevelSelectionIcon() {
  promoted::ShowThreeSlots(
      promoted::Current(), {iconAdsButton1.get(), iconAdsButton2.get(), iconAdsButton3.get()},
      {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3},
      menus::SetRawIcon);
}

void LevelSelectionListener::OnIconClick(int i) {
  promoted::OpenSlot(
      i, {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3});
}
