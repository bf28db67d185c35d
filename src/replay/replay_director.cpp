#include "replay/replay_director.h"

#include <algorithm>
#include <cmath>

#include "bike/bike_camera.h"
#include "game/my_player_control.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/loop/time_internal.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/button_shortcuts.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/text.h"
#include "replay/replay_button.h"
#include "state/constants.h"
#include "state/last_run.h"

using namespace mb;

namespace {
constexpr const char* kPauseButton = "PauseGame";
constexpr float kMinPitch = 5, kMaxPitch = 80;  // degrees above the horizon
constexpr float kLookHeight = 0.8f;             // metres above the bike's root
}  // namespace

void ReplayDirector::Reflect(Reflector& r) {
  r.Field("hud", &ReplayDirector::hud);
  r.Field("orbitDistance", &ReplayDirector::orbitDistance);
  r.Field("orbitDegreesPerPixel", &ReplayDirector::orbitDegreesPerPixel);
  r.Method("ToggleCamera", &ReplayDirector::ToggleCamera);
  r.Method("Leave", &ReplayDirector::Leave);
}

void ReplayDirector::Start() {
  if (!Constants::isReplay) return;
  std::string error;
  if (!RidePlayer::LoadFromText(LastRun::RideJson(), "the last run", error)) {
    Log::Error("replay: " + error);
    Constants::isReplay = false;
    return;
  }
  // The ride's times are the level's clock from its first frame, this one.
  RidePlayer::SetStart(double(Time::unscaledTime()));
  // The physics steps fall where the run's did (the frames themselves: LastRun::FrameSeconds),
  // on the run's clock.
  Engine::Get().setStepRemainder(LastRun::stepRemainder());
  playing_ = true;
  if (GameObject* pause = GameObject::Find(kPauseButton)) pause->SetActive(false);
  BlockPlayerInput();
  if (GameObject* original = hud.get()) {
    GameObject* bar = Instantiate(original);
    hudObject_ = bar;
    auto wire = [&](const char* name, void (ReplayDirector::*method)()) {
      GameObject* o = GameObject::Find(std::string(bar->name()) + "/" + name);
      Button* b = o ? o->GetComponentInChildren<Button>() : nullptr;
      if (!b) {
        Log::Error(std::string("replay bar: no button ") + name);
        return;
      }
      Ref<ReplayDirector> self = this;
      b->onClick.AddListener([self, method] {
        if (ReplayDirector* d = self.get()) (d->*method)();
      });
    };
    wire("Bar/CameraButton", &ReplayDirector::ToggleCamera);
    wire("Bar/ExitButton", &ReplayDirector::Leave);
    if (GameObject* label =
            GameObject::Find(std::string(bar->name()) + "/Bar/CameraButton/Label")) {
      cameraLabel_ = label->GetComponent<Text>();
    }
    ShowCameraLabel();
  }
}

void ReplayDirector::BlockPlayerInput() {
  // The player watches: their fingers and the mouse reach only the replay bar (a drag elsewhere
  // turns the orbit camera), and keys and pads no longer hold the driving buttons; the ride's own
  // fingers press them as the run's did.
  Ref<ReplayDirector> self = this;
  EventSystem::SetPressGate([self](int pointerId, GameObject& target) {
    if (RidePlayer::IsRideFinger(pointerId)) return true;
    ReplayDirector* d = self.get();
    GameObject* bar = d ? d->hudObject_.get() : nullptr;
    if (!bar) return false;
    for (Transform* t = &target.transform(); t; t = t->parent()) {
      if (&t->gameObject() == bar) return true;
    }
    return false;
  });
  for (ButtonShortcuts* s : GameObject::FindObjectsOfType<ButtonShortcuts>()) {
    if (!s->enabled()) continue;
    continue;
    silencedShortcuts_.push_back(s);
  }
}

void ReplayDirector::UnblockPlayerInput() {
  EventSystem::SetPressGate(nullptr);
  for (const Ref<ButtonShortcuts>& ref : silencedShortcuts_) {
    if (ButtonShortcuts* s = ref.get()) s->setEnabled(true);
  }
  silencedShortcuts_.clear();
}

void ReplayDirector::OnDestroy() {
  if (playing_) UnblockPlayerInput();
}

void ReplayDirector::ShowCameraLabel() {
  if (Text* t = cameraLabel_.get()) t->text = orbiting_ ? "ORBIT" : "CHASE";
}

void ReplayDirector::ToggleCamera() {
  if (!playing_) return;
  orbiting_ = !orbiting_;
  if (orbiting_) {
    // The orbit starts where the chase camera looks from: behind the bike.
    if (BikeCamera* chase = BikeCamera::instance.get()) {
      if (Transform* bike = chase->target.get()) {
        const Vector3 f = bike->rotation() * math::kForward;
        yawDegrees_ = std::atan2(f.x, f.z) * math::kRad2Deg;
      }
    }
  }
  if (BikeCamera* chase = BikeCamera::instance.get()) chase->setEnabled(!orbiting_);
  ShowCameraLabel();
}

void ReplayDirector::Update() {
  if (!playing_) return;
  if (Input::GetKeyDown(KeyCode::Escape)) {
    Leave();
    return;
  }
  // A replay ends where its run's menu opened; should it ever miss that moment, it ends once the
  // run's recorded frames are spent (the run's menu was open by then) rather than play forever.
  if (LastRun::ReplayFramesSpent()) {
    Log::Warn("replay: the run's frames are spent before its end was reached; back to its menu");
    Leave();
    return;
  }
  // A drag that starts off the buttons turns the orbit camera (and switches to it).
  Vector2 drag{0};
  bool dragging = false;
  for (const Touch& t : Input::touches()) {
    if (RidePlayer::IsRideFinger(t.fingerId) || t.phase != TouchPhase::Moved) continue;
    if (EventSystem::IsPointerOverUI(t.position - t.deltaPosition)) continue;
    drag += t.deltaPosition;
    dragging = true;
  }
  if (dragging && glm::length(drag) > 0) {
    if (!orbiting_) ToggleCamera();
    yawDegrees_ += drag.x * orbitDegreesPerPixel;
    pitchDegrees_ = std::clamp(pitchDegrees_ - drag.y * orbitDegreesPerPixel, kMinPitch, kMaxPitch);
  }
}

void ReplayDirector::Orbit() {
  BikeCamera* chase = BikeCamera::instance.get();
  Transform* bike = chase ? chase->target.get() : nullptr;
  Camera* camera = Camera::main();
  if (!bike || !camera) return;
  const Vector3 centre = bike->position() + math::kUp * kLookHeight;
  const Quaternion turn = math::Euler(pitchDegrees_, yawDegrees_, 0);
  const Vector3 eye = centre - turn * math::kForward * orbitDistance;
  Transform& view = camera->transform();
  view.setPosition(eye);
  view.setRotation(math::LookRotation(centre - eye));
}

void ReplayDirector::LateUpdate() {
  if (leftFrames_ >= 0) {
    // The menu put back has started (and awarded nothing): the replay is over.
    if (++leftFrames_ >= 2) {
      Constants::isReplay = false;
      leftFrames_ = -1;
    }
    return;
  }
  if (!playing_) return;
  if (orbiting_) Orbit();
}

void ReplayDirector::Leave() {
  if (!playing_) return;
  playing_ = false;
  RidePlayer::Stop();
  UnblockPlayerInput();
  if (orbiting_) {
    orbiting_ = false;
    if (BikeCamera* chase = BikeCamera::instance.get()) chase->setEnabled(true);
  }
  if (GameObject* bar = hudObject_.get()) Destroy(bar);
  // With no menu noted (a replay of a ride file) the replayed run's own end is the menu's.
  if (!LastRun::menuNoted) ReplayButton::NoteMenu(Constants::isParkingComplete);
  const LastRun::Menu& m = LastRun::menu;
  Constants::Coins = m.coins;
  Constants::Score = m.score;
  Constants::Flips = m.flips;
  Constants::gameOverReason = m.gameOverReason;
  Constants::LivesLeft = m.livesLeft;
  Constants::LevelPlayTime = m.levelPlayTime;
  Constants::isParkingComplete = m.isParkingComplete;
  Constants::isGameOver = m.isGameOver;
  Constants::isGamePause = false;
  MyPlayerControl* player = MyPlayerControl::Instance.get();
  GameObject* menu =
      player ? (m.cleared ? player->levelClearMenu.get() : player->levelFailMenu.get()) : nullptr;
  if (!menu) {
    Log::Error("replay: no result menu to go back to");
    Constants::isReplay = false;
    return;
  }
  if (!m.cleared) mb::SendMessage(GameObject::FindWithTag("GameManager"), "HideHudMenu");
  Instantiate(menu);
  leftFrames_ = 0;
}
