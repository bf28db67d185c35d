// Animator: the animation state machine of a jointed character built from scene objects (its
// bones are objects below it). Each frame, in the tick's animation phase (docs/frame-order.md):
//   1. poses: the controller's state is chosen from the named parameters, its poses blended and
//      cross-faded from the last state, and written to the bones' local transforms;
//   2. OnAnimatorIK: components set IK goals and weights for the four limbs (this pass only);
//   3. IK: each limb with a position weight and a goal is solved by analytic two-bone IK
//      towards lerp(animated end, goal, weight), its end turned towards the rotation goal by the
//      rotation weight. A limb given a weight but no goal keeps its animated pose.
// Goals and weights are cleared after each pass. A disabled animator writes nothing (a rag doll
// then owns the bones); enabled again, it puts every bone back in its pose.
// The controller is data: assets/<controller>.json (anim_controller.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/anim_controller.h"
#include "platform/scene/component.h"

namespace mb {

class Animator : public Component {
  MB_COMPONENT(Animator)
 public:
  static void Reflect(Reflector& r);
  Animator();
  ~Animator() override;

  std::string controller;  // asset path without ".json", e.g. "anim/rider"

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  void SetIKPosition(AvatarIKGoal goal, const Vector3& worldPosition);
  void SetIKRotation(AvatarIKGoal goal, const Quaternion& worldRotation);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);  // 0 ... 1
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  // Whether a position goal was set for `goal` in this pass.
  bool HasIKPosition(AvatarIKGoal goal) const;

  // Binds a controller (parsed elsewhere) now: its bones' current local poses become the bind
  // pose. Awake does this with `controller`.
  void SetController(std::shared_ptr<const AnimController> c);
  // The state playing (empty without a controller).
  std::string currentState() const;
  bool hasController() const { return controller_ != nullptr; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Engine use (the animation system).
  void EvaluatePoses(float deltaSeconds);
  void SolveIK();

 private:
  struct Bone {
    std::string path;
    Transform* transform = nullptr;
    Vector3 bindPosition{0};
    Quaternion bindRotation{1, 0, 0, 0};
    Vector3 position{0};  // output this frame
    Quaternion rotation{1, 0, 0, 0};
  };
  struct Goal {
    bool hasPosition = false, hasRotation = false;
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    float positionWeight = 0, rotationWeight = 0;
  };
  struct Limb {
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    Transform* end = nullptr;
    Vector3 bend{0, 0, -1};
  };
  float Parameter(const std::string& name) const;
  int ChooseState() const;
  void BlendState(int state, std::vector<Vector3>& positions, std::vector<Quaternion>& rotations);

  std::shared_ptr<const AnimController> controller_;
  std::vector<std::pair<std::string, float>> values_;  // parameters (bools as 0 / 1)
  std::vector<Bone> bones_;
  Limb limbs_[kIKGoalCount];
  Goal goals_[kIKGoalCount];
  int state_ = -1;
  float fade_ = 1;  // 0 ... 1 of the cross-fade from `from`
  std::vector<Vector3> fromPositions_;
  std::vector<Quaternion> fromRotations_;
  bool registered_ = false;
};

// Makes Animator known to scene files.
void RegisterAnimTypes();
// Installs the animation system in its row of the engine's system table (idempotent).
void InitAnimation();

}  // namespace mb
