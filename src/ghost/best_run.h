// BestRun: on the level scene, races the player against their own best run of the level.
//
// While a level is ridden it samples the player's bike (the object tagged "Player": its root
// pose, its body's lean and wheelie, the handlebar and both wheels' spin) at 20 Hz of the level's
// clock (game time since the level loaded: a pause stops it, a revive does not reset it). When
// the run is won faster than the stored best (or there is none) it becomes the level's best run
// (ghost_run.h), kept as the blob "ghosts/levelNN.ghost" (blob_store.h). A stored best run that
// is damaged, foreign or oversized is ignored with one warning and never stops the level.
//
// The ghost: when the level has a best run and the `Ghost` setting is on (and the player has not
// switched it off in the pause menu, the stored preference "Ghost" 0), a translucent copy of the
// chosen bike and its rider, tinted, drawn after the opaque pass and casting no shadow, replays
// the best run in step with the level's clock from the run's start, and stays parked at its
// finish. It is only meshes: nothing collides with it, triggers on it or finds it by tag, so it
// never changes how the run goes. Bonus levels have no best run and no ghost.
//
// The headless outcome line gets "ghost": {"time": the raced best run's time or null, "run":
// this run's time to the bay or null, "beaten": won faster than the raced run, "newBest": this
// run is now the stored best, "shown": the ghost is drawn}. `--ghost FILE` (the setting GhostFile)
// races a best-run file instead of the stored one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ghost/ghost_run.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace mb {
class GameObject;
class Transform;
}  // namespace mb
class BikeControl;

class BestRun : public mb::Component {
  MB_COMPONENT(BestRun)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Color ghostTint{0.4f, 0.8f, 1.0f, 0.6f};  // sRGB; alpha is the ghost's opacity

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Ends the recording at once when the bike has parked (the clear menu opens in the physics
  // step that parks it, before this component's next frame).
  void FinishIfParked();

  // Shows or hides the ghost for the rest of the run and remembers the choice (the pause
  // menu's ghost button).
  void ToggleGhost();

  // The level run's figures, for the level-clear menu and the outcome line.
  static std::optional<float> StoredBestSeconds(int level);  // null: no best run kept
  static std::string BlobName(int level);

  const std::optional<ghost::Run>& ghostRun() const { return ghost_; }
  const ghost::Run& recorded() const { return run_; }
  bool finished() const { return finished_; }
  bool newBest() const { return newBest_; }
  bool ghostShown() const { return ghostShown_; }
  mb::GameObject* ghostObject() const { return ghostRoot_.get(); }
  const mb::Transform* bikeTransform() const;  // the player's bike raced, or null

  // The best run this scene's BestRun races, or null.
  static BestRun* Current();

 private:
  struct Part {
    mb::Transform* node = nullptr;  // in the ghost's copy
    mb::Quaternion rest{1, 0, 0, 0};
  };
  bool FindBike();
  ghost::Pose Sample() const;
  void BuildGhost();
  void CopyMeshes(const mb::Transform& from, mb::Transform& to);
  static bool LeadsToMesh(const mb::Transform& t);
  void PlaceGhost(float seconds);
  void Finish(float seconds);

  BikeControl* bike_ = nullptr;
  mb::Transform* body_ = nullptr;
  mb::Transform* steer_ = nullptr;
  mb::Transform* wheels_[2] = {nullptr, nullptr};
  mb::Quaternion steerRest_{1, 0, 0, 0};
  int level_ = -1;
  bool active_ = false;  // a level run (not a bonus level, a bike found)
  bool finished_ = false;
  bool newBest_ = false;
  bool ghostShown_ = true;
  ghost::Run run_;
  std::optional<ghost::Run> ghost_;
  ghost::Pose last_;  // the pose at lastSeconds_, to sample between frames
  float lastSeconds_ = -1;
  mb::Ref<mb::GameObject> ghostRoot_;  // the ghost's copy; the scene may take it first
  Part ghostBody_, ghostSteer_, ghostWheels_[2];
};
