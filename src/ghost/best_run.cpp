/*
 * Records the player's ride as evenly spaced poses, stores it when it beats the kept one, and
 * moves a mesh copy of the bike along the earlier ride. Start finds the bike and loads the run to
 * race; LateUpdate then samples, finishes once the bike has parked, and places the ghost. Finish
 * runs once, from LateUpdate or sooner through FinishIfParked. The raced run stays in ghost_ after
 * a new best is stored, so the ghost does not change during the level.
 */
#include "ghost/best_run.h"

#include <cmath>
#include <cstdio>

#include "bike/bike_control.h"
#include "ghost/ghost_types.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/loop/time.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/store/blob_store.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

using namespace mb;

namespace {

BestRun* g_current = nullptr;  // the level scene's one BestRun, while it lives

constexpr float kDegrees = 57.29577951308232f;

// The angle of a rotation about one axis, from its quaternion (w and that axis's part).
float AxisAngleDegrees(float axisPart, float w) {
  // A turn by angle a has w = cos(a/2) and axis part sin(a/2), so atan2 gives half the angle:
  // 0.7071 and 0.7071 give 45, doubled to 90 degrees.
  return 2.0f * std::atan2(axisPart, w) * kDegrees;
}

// The ghost's colour: the bike's own, washed towards the tint, at the tint's opacity.
Color Tinted(const Color& own, const Color& tint) {
  // An own red of 1.0 with a tint red of 0.4 gives 0.7; an opaque part takes the tint's alpha as
  // it is.
  return Color(own.r * 0.5f + tint.r * 0.5f, own.g * 0.5f + tint.g * 0.5f,
               own.b * 0.5f + tint.b * 0.5f, tint.a * own.a);
}

// Missing bytes with an empty readError mean there is simply no run, and nothing is logged. A run
// of another level is refused, since its positions belong to another course. Levels count from 0
// in the data and from 1 in the messages.
std::optional<ghost::Run> LoadRun(const std::string& what, const std::optional<std::string>& bytes,
                                  const std::string& readError, int level) {
  if (!bytes) {
    if (!readError.empty()) Log::Warn("best run " + what + " ignored: " + readError);
    return std::nullopt;
  }
  std::string error;
  auto run = ghost::Run::Decode(*bytes, error);
  if (!run) {
    Log::Warn("best run " + what + " ignored: " + error);
    return std::nullopt;
  }
  if (run->level != level) {
    Log::Warn("best run " + what + " ignored: it is a run of level " +
              std::to_string(run->level + 1));
    return std::nullopt;
  }
  return run;
}

}  // namespace

void BestRun::Reflect(Reflector& r) {
  r.Field("ghostTint", &BestRun::ghostTint);
  r.Method("ToggleGhost", &BestRun::ToggleGhost);
}

BestRun* BestRun::Current() { return g_current; }

const Transform* BestRun::bikeTransform() const { return bike_ ? &bike_->transform() : nullptr; }

std::string BestRun::BlobName(int level) {
  char name[32];
  std::snprintf(name, sizeof(name), "ghosts/level%02d.ghost", level + 1);
  return name;
}

// Loads and decodes the whole blob on each call, so the answer follows what is stored now. A
// damaged or foreign blob counts as no best time.
std::optional<float> BestRun::StoredBestSeconds(int level) {
  std::string error;
  auto bytes = BlobStore::Load(BlobName(level), ghost::Run::kMaxBytes, error);
  if (!bytes) return std::nullopt;
  auto run = ghost::Run::Decode(*bytes, error);
  if (!run || run->level != level) return std::nullopt;
  return run->finishSeconds;
}

// Only the bike itself is required; body, handlebar and wheels may be null and are checked where
// they are used. The handlebar's rest rotation is taken here, before the first sample, because
// Sample measures steering against it.
bool BestRun::FindBike() {
  GameObject* player = GameObject::FindWithTag("Player");
  bike_ = player ? player->GetComponent<BikeControl>() : nullptr;
  if (!bike_) return false;
  body_ = bike_->bikeSetting.MainBody.get();
  steer_ = bike_->bikeSetting.bikeSteer.get();
  wheels_[0] = bike_->bikeWheels.wheels.wheelFront.get();
  wheels_[1] = bike_->bikeWheels.wheels.wheelBack.get();
  if (steer_) steerRest_ = steer_->localRotation();
  return true;
}

void BestRun::Start() {
  // Set before the early returns, so Current() finds this object on a bonus level too, where
  // finished() stays false.
  g_current = this;
  if (Constants::BonusLevel) return;  // coin runs without a clock: nothing to race
  level_ = Constants::CurrentLevel;
  if (!FindBike()) return;
  active_ = true;
  run_.level = level_;
  ghostShown_ = Settings::Bool(kGhostSetting) && PlayerPrefsManager::GetGhostStatus();
  // The file given to race, else the level's stored best run.
  const std::string file = Settings::Text(kGhostFileSetting);
  std::string error;
  // A given file that fails to load leaves the level without a ghost; the stored run is not used
  // in its place.
  if (!file.empty()) {
    std::string why;
    auto bytes = Paths::ReadText(file, &why);
    if (bytes && bytes->size() > ghost::Run::kMaxBytes) {
      bytes.reset();
      why = "larger than " + std::to_string(ghost::Run::kMaxBytes) + " bytes";
    }
    // LoadRun stays silent on an empty error, so an unreadable file is given a reason here.
    ghost_ = LoadRun(file, bytes, bytes ? "" : (why.empty() ? "cannot be read" : why), level_);
  } else {
    auto bytes = BlobStore::Load(BlobName(level_), ghost::Run::kMaxBytes, error);
    ghost_ = LoadRun(BlobName(level_), bytes, error, level_);
  }
}

ghost::Pose BestRun::Sample() const {
  ghost::Pose p;
  const Transform& root = bike_->transform();
  p.position = root.position();
  p.rotation = root.rotation();
  if (body_) p.body = body_->localRotation();
  if (steer_) {
    // Removing the rest rotation leaves just the turn of the handlebar, which PlaceGhost puts back
    // on top of the copy's rest.
    const Quaternion turn = glm::inverse(steerRest_) * steer_->localRotation();
    p.steerDegrees = AxisAngleDegrees(turn.y, turn.w);
  }
  for (int i = 0; i < 2; ++i) {
    if (!wheels_[i]) continue;
    // The wheel's whole local rotation is read as a turn about x, so PlaceGhost sets it outright
    // instead of adding it to a rest pose.
    const Quaternion q = wheels_[i]->localRotation();
    (i == 0 ? p.frontSpinDegrees : p.rearSpinDegrees) = AxisAngleDegrees(q.x, q.w);
  }
  return p;
}

void BestRun::LateUpdate() {
  if (!active_) return;
  const float now = Time::timeSinceLevelLoad();
  if (!finished_) {
    // Samples fall on the 20 Hz grid of the level's clock, between this frame's pose and the
    // last one's, whatever the frame rate.
    const ghost::Pose current = Sample();
    // lastSeconds_ starts at -1, so the first frame's pose becomes sample 0. Later a frame on
    // which the clock stood still adds nothing, which also keeps the division below from being by
    // zero.
    if (lastSeconds_ < 0) {
      run_.samples.push_back(current);
    } else if (now > lastSeconds_) {
      for (;;) {
        // The sample count gives the next grid time. With a 0.05 s interval, 3 samples, the last
        // frame at 0.14 and this one at 0.16, at is 0.15 and f is 0.5; the next, 0.20, ends the
        // loop. A long frame adds several samples.
        const float at = float(run_.samples.size()) * run_.intervalSeconds;
        if (at > now + 1e-5f) break;
        const float f =
            std::fmin(1.0f, std::fmax(0.0f, (at - lastSeconds_) / (now - lastSeconds_)));
        // A two-sample run with a 1 s interval lets PoseAt blend by the same rules as playback,
        // with f as its time; it is not empty, so a pose comes back.
        ghost::Run pair;
        pair.intervalSeconds = 1;
        pair.samples = {last_, current};
        run_.samples.push_back(*pair.PoseAt(f));
      }
    }
    last_ = current;
    lastSeconds_ = now;
    if (Constants::isParkingComplete) Finish(now);
  }
  if (ghost_ && ghostShown_) {
    // Built on the first frame it is shown, so a ghost that stays hidden is not copied.
    if (!ghostRoot_.get()) BuildGhost();
    PlaceGhost(now);
  }
}

void BestRun::FinishIfParked() {
  if (active_ && !finished_ && Constants::isParkingComplete) Finish(Time::timeSinceLevelLoad());
}

void BestRun::Finish(float seconds) {
  finished_ = true;
  // Decode refuses a time of 0 or less, so the stored time is kept above it.
  run_.finishSeconds = std::fmax(seconds, 0.01f);
  if (Constants::isReplay) return;  // a replay of a run is not a run of its own
  const std::optional<float> best = StoredBestSeconds(level_);
  // A tie keeps the older run.
  if (best && *best <= run_.finishSeconds) return;
  std::string error;
  if (!BlobStore::Save(BlobName(level_), run_.Encode(), error)) {
    Log::Warn("best run of level " + std::to_string(level_ + 1) + " not kept: " + error);
    return;
  }
  // Reached only after the save succeeded, so a failed write is not announced as a new best.
  newBest_ = true;
}

// An inactive object rules out its whole subtree; otherwise one enabled mesh at any depth is
// enough.
bool BestRun::LeadsToMesh(const Transform& t) {
  if (!t.gameObject().activeInHierarchy()) return false;
  if (auto* r = t.gameObject().GetComponent<MeshRenderer>(); r && r->enabled() && r->mesh())
    return true;
  for (const Transform* c : t.children()) {
    if (LeadsToMesh(*c)) return true;
  }
  return false;
}

// Copies the transforms that lead to a mesh and the meshes themselves, nothing else: no bodies,
// colliders, sounds, lights or game components.
void BestRun::CopyMeshes(const Transform& from, Transform& to) {
  for (const Transform* c : from.children()) {
    // A node without a mesh of its own is still copied when a descendant has one, because the
    // local poses below depend on it.
    if (!LeadsToMesh(*c)) continue;
    GameObject* copy = GameObject::Create(c->gameObject().name());
    Transform& node = copy->transform();
    node.SetParent(&to, false);
    node.setLocalPosition(c->localPosition());
    node.setLocalRotation(c->localRotation());
    node.setLocalScale(c->localScale());
    auto* renderer = c->gameObject().GetComponent<MeshRenderer>();
    auto* filter = c->gameObject().GetComponent<MeshFilter>();
    if (renderer && renderer->enabled() && filter && filter->mesh) {
      copy->AddComponent<MeshFilter>()->mesh = filter->mesh;
      auto* drawn = copy->AddComponent<MeshRenderer>();
      drawn->material = renderer->material;
      drawn->material.renderMode = RenderMode::Transparent;
      drawn->material.color = Tinted(renderer->material.color, ghostTint);
      drawn->material.emission = Color::Black();
      drawn->castShadows = false;
      drawn->receiveShadows = false;
    }
    // Matching by pointer links the bike's moving parts to their copies. A part with no mesh
    // beneath it gets no copy, and its node stays null.
    if (c == body_) ghostBody_ = {&node, c->localRotation()};
    // The handlebar may already be turned when the copy is built, so the rest saved by FindBike is
    // used, not the current rotation.
    if (c == steer_) ghostSteer_ = {&node, steerRest_};
    for (int i = 0; i < 2; ++i) {
      if (c == wheels_[i]) ghostWheels_[i] = {&node, c->localRotation()};
    }
    CopyMeshes(*c, node);
  }
}

void BestRun::BuildGhost() {
  if (!bike_) return;
  GameObject* root = GameObject::Create("Ghost");
  ghostRoot_ = root;
  CopyMeshes(bike_->transform(), root->transform());
  // The copy does not hang under the bike's parents, so their scale has to be carried by its root.
  root->transform().setLocalScale(bike_->transform().lossyScale());
}

void BestRun::PlaceGhost(float seconds) {
  // Capping the time at the finish keeps the ghost parked there while the player rides on.
  auto pose = ghost_->PoseAt(std::fmin(seconds, ghost_->finishSeconds));
  GameObject* ghostObject = ghostRoot_.get();
  if (!pose || !ghostObject) return;
  Transform& root = ghostObject->transform();
  root.setPosition(pose->position);
  root.setRotation(pose->rotation);
  if (ghostBody_.node) ghostBody_.node->setLocalRotation(pose->body);
  if (ghostSteer_.node) {
    ghostSteer_.node->setLocalRotation(ghostSteer_.rest *
                                       math::AngleAxis(pose->steerDegrees, math::kUp));
  }
  const float spins[2] = {pose->frontSpinDegrees, pose->rearSpinDegrees};
  for (int i = 0; i < 2; ++i) {
    if (ghostWheels_[i].node) ghostWheels_[i].node->setLocalRotation(math::Euler(spins[i], 0, 0));
  }
}

void BestRun::ToggleGhost() {
  ghostShown_ = !ghostShown_;
  PlayerPrefsManager::SetGhostStatus(ghostShown_);
  // Before the ghost is built only the flag changes. A ghost shown again needs no catching up,
  // since LateUpdate places it from the clock.
  if (GameObject* g = ghostRoot_.get()) g->SetActive(ghostShown_);
}

void BestRun::OnDestroy() {
  // Another instance may already have registered itself, and its entry must survive.
  if (g_current == this) g_current = nullptr;
  if (GameObject* g = ghostRoot_.get()) Destroy(g);
  ghostRoot_ = nullptr;
}
