/*
 * Poses a jointed character from a controller's data. The animation system keeps a list of enabled
 * animators and gives them two passes: EvaluatePoses picks a state, blends its poses, fades from
 * the previous state and writes local transforms; SolveIK then bends limbs towards the goals set
 * for them. SolveIK starts from the transforms as it finds them, so it belongs after EvaluatePoses
 * in a frame. Parameters persist between frames, while IK goals last for one SolveIK only.
 */
#include "platform/anim/animator.h"

#include <algorithm>

#include "platform/anim/two_bone_ik.h"
#include "platform/core/log.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"

namespace mb {

namespace {

// Runs the animators in the order they were enabled (creation order for a scene).
class AnimationSystem final : public EngineSystem {
 public:
  static AnimationSystem& Get() {
    // Never destroyed: animators may be torn down after static destructors at exit.
    static AnimationSystem* system = new AnimationSystem();
    return *system;
  }
  void Add(Animator* a) { animators_.push_back(a); }
  void Remove(Animator* a) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), a), animators_.end());
  }
  void UpdateAnimation() override {
    const float dt = Time::deltaTime();
    for (Animator* a : Snapshot()) a->EvaluatePoses(dt);
  }
  void ApplyIK() override {
    for (Animator* a : Snapshot()) a->SolveIK();
  }

 private:
  // Both passes walk a copy, so an Add or Remove during a pass does not invalidate the loop; an
  // animator added meanwhile is first met in the next pass.
  std::vector<Animator*> Snapshot() const {
    std::vector<Animator*> live;
    for (Animator* a : animators_) {
      if (a->state().runnable) live.push_back(a);
    }
    return live;
  }
  std::vector<Animator*> animators_;
};

}  // namespace

void Animator::Reflect(Reflector& r) { r.Field("controller", &Animator::controller); }

Animator::Animator() = default;
// The system holds raw pointers, so an animator destroyed while still enabled must take itself off
// the list.
Animator::~Animator() {
  if (registered_) AnimationSystem::Get().Remove(this);
}

// After a failed load no controller is bound, and EvaluatePoses leaves the bones as they are.
void Animator::Awake() {
  if (controller.empty()) return;  // built in code: SetController binds one
  std::string error;
  std::shared_ptr<const AnimController> c = AnimController::Load(controller, error);
  if (!c) {
    Log::Error("Animator on '" + gameObject().name() + "': " + error);
    return;
  }
  SetController(std::move(c));
}

// Binds a controller, or unbinds with null, dropping all state of the previous one. The bind pose
// is read from the transforms at this moment, so the character should stand as built when this is
// called.
void Animator::SetController(std::shared_ptr<const AnimController> c) {
  controller_ = std::move(c);
  values_.clear();
  bones_.clear();
  for (Limb& l : limbs_) l = Limb{};
  state_ = -1;
  if (!controller_) return;
  // Floats and bools share one list of floats; a bool is true when its value is not 0.
  for (const auto& [name, def] : controller_->parameters) values_.push_back({name, def.value});
  // The bones: every path a pose or limb names, in a fixed (sorted) order.
  std::vector<std::string> paths;
  for (const AnimPose& p : controller_->poses) {
    for (const auto& entry : p.bones) paths.push_back(entry.first);
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  for (const std::string& path : paths) {
    Transform* t = transform().Find(path);
    if (!t) {
      Log::Error("Animator on '" + gameObject().name() + "': controller '" + controller +
                 "' names bone '" + path + "', which is not below it");
      // A missing bone costs only itself: the others still animate.
      continue;
    }
    Bone b;
    b.path = path;
    b.transform = t;
    b.bindPosition = b.position = t->localPosition();
    b.bindRotation = b.rotation = t->localRotation();
    bones_.push_back(b);
  }
  for (int g = 0; g < kIKGoalCount; ++g) {
    const AnimLimb& l = controller_->limbs[g];
    if (!l.present) continue;
    Limb& limb = limbs_[g];
    limb.upper = transform().Find(l.upper);
    limb.lower = transform().Find(l.lower);
    limb.end = transform().Find(l.end);
    limb.bend = l.bend;
    if (!limb.upper || !limb.lower || !limb.end) {
      Log::Error("Animator on '" + gameObject().name() + "': a bone of a limb of controller '" +
                 controller + "' is not below it");
      // SolveIK tests only `end` to see whether a limb is usable, so a partly found limb is
      // cleared whole.
      limb = Limb{};
    }
  }
}

void Animator::OnEnable() {
  if (!registered_) AnimationSystem::Get().Add(this);
  registered_ = true;
  state_ = -1;  // enabled again: the bones go straight to the current state's pose
}

void Animator::OnDisable() {
  if (registered_) AnimationSystem::Get().Remove(this);
  registered_ = false;
}

// An unknown name reads as 0, so GetBool gives false and an IsFalse condition on it holds.
float Animator::Parameter(const std::string& name) const {
  for (const auto& [n, v] : values_) {
    if (n == name) return v;
  }
  return 0;
}

// Only parameters the controller declares can be set. Others are dropped with a warning, and
// without a controller silently, so values set before SetController are lost.
void Animator::SetFloat(std::string_view name, float value) {
  for (auto& [n, v] : values_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  if (controller_) Log::Warn("Animator: unknown parameter '" + std::string(name) + "'");
}
float Animator::GetFloat(std::string_view name) const { return Parameter(std::string(name)); }
void Animator::SetBool(std::string_view name, bool value) { SetFloat(name, value ? 1.0f : 0.0f); }
bool Animator::GetBool(std::string_view name) const { return Parameter(std::string(name)) != 0; }

// Goals are used up by the next SolveIK, so a caller that wants a limb held sets position,
// rotation and weights again each frame.
void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& p) {
  Goal& g = goals_[int(goal)];
  g.position = p;
  g.hasPosition = true;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& q) {
  Goal& g = goals_[int(goal)];
  g.rotation = q;
  g.hasRotation = true;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float w) {
  goals_[int(goal)].positionWeight = math::Clamp01(w);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float w) {
  goals_[int(goal)].rotationWeight = math::Clamp01(w);
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const {
  return goals_[int(goal)].positionWeight;
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const {
  return goals_[int(goal)].rotationWeight;
}
bool Animator::HasIKPosition(AvatarIKGoal goal) const { return goals_[int(goal)].hasPosition; }

std::string Animator::currentState() const {
  if (!controller_ || state_ < 0) return "";
  return controller_->states[size_t(state_)].name;
}

// List order is priority, and a state without conditions always matches. With the header's sample,
// grounded false gives "Air" even at speed 50, because it stands before "Ride".
int Animator::ChooseState() const {
  const auto& states = controller_->states;
  for (size_t i = 0; i < states.size(); ++i) {
    bool all = true;
    for (const AnimCondition& c : states[i].when) {
      float v = Parameter(c.parameter);
      switch (c.test) {
        case AnimCondition::Test::IsTrue:
          all = all && v != 0;
          break;
        case AnimCondition::Test::IsFalse:
          all = all && v == 0;
          break;
        case AnimCondition::Test::Above:
          all = all && v > c.value;
          break;
        case AnimCondition::Test::Below:
          all = all && v < c.value;
          break;
      }
    }
    if (all) return int(i);
  }
  return int(states.size()) - 1;
}

// The state's pose: its one pose, or the two poses around the parameter's value mixed
// linearly (clamped at the ends).
void Animator::BlendState(int index, std::vector<Vector3>& positions,
                          std::vector<Quaternion>& rotations) {
  // Needs at least one pose in the state. At or below the first key, or with no blend parameter,
  // p0 and p1 both stay the first pose and f stays 0.
  const AnimState& s = controller_->states[size_t(index)];
  int p0 = s.poses.front().second, p1 = p0;
  float f = 0;
  if (!s.blendBy.empty() && s.poses.size() > 1) {
    float v = Parameter(s.blendBy);
    if (v >= s.poses.back().first) {
      p0 = p1 = s.poses.back().second;
    } else if (v > s.poses.front().first) {
      for (size_t k = 0; k + 1 < s.poses.size(); ++k) {
        if (v <= s.poses[k + 1].first) {
          p0 = s.poses[k].second;
          p1 = s.poses[k + 1].second;
          // With keys -1, 0 and 1, a value of 0.25 falls between the second and third pose with f
          // = 0.25. Earlier intervals have been ruled out, so v is above the lower key and the
          // divisor is positive.
          f = (v - s.poses[k].first) / (s.poses[k + 1].first - s.poses[k].first);
          break;
        }
      }
    }
  }
  const AnimPose& a = controller_->poses[size_t(p0)];
  const AnimPose& b = controller_->poses[size_t(p1)];
  positions.resize(bones_.size());
  rotations.resize(bones_.size());
  for (size_t i = 0; i < bones_.size(); ++i) {
    const Bone& bone = bones_[i];
    // Starts from the bind pose and overrides what the pose gives: a listed bone always brings a
    // rotation, a position only when authored.
    auto key = [&](const AnimPose& p, Vector3& pos, Quaternion& rot) {
      auto it = p.bones.find(bone.path);
      pos = bone.bindPosition;
      rot = bone.bindRotation;
      if (it == p.bones.end()) return;
      rot = it->second.rotation;
      if (it->second.hasPosition) pos = it->second.position;
    };
    Vector3 pa, pb;
    Quaternion ra, rb;
    key(a, pa, ra);
    key(b, pb, rb);
    positions[i] = glm::mix(pa, pb, f);
    rotations[i] = math::Slerp(ra, rb, f);
  }
}

void Animator::EvaluatePoses(float dt) {
  if (!controller_) return;
  std::vector<Vector3> positions;
  std::vector<Quaternion> rotations;
  int chosen = ChooseState();
  if (chosen != state_) {
    // With no previous state, after binding or enabling, there is nothing to fade from and the
    // pose is taken at once.
    if (state_ >= 0 && controller_->fadeSeconds > 0) {
      fromPositions_.resize(bones_.size());
      fromRotations_.resize(bones_.size());
      for (size_t i = 0; i < bones_.size(); ++i) {
        // The fade starts from the last pose computed here, not from the transforms, so IK turns
        // stay out of it. A change in mid-fade carries on from the mixed pose without a jump.
        fromPositions_[i] = bones_[i].position;
        fromRotations_[i] = bones_[i].rotation;
      }
      fade_ = 0;
    } else {
      fade_ = 1;
    }
    state_ = chosen;
  } else if (fade_ < 1) {
    // The frame of the change shows the old pose in full; time counts from the next one. With
    // fadeSeconds 0.2, a frame of 0.05 s adds 0.25.
    fade_ =
        controller_->fadeSeconds > 0 ? std::min(1.0f, fade_ + dt / controller_->fadeSeconds) : 1.0f;
  }
  // Blended afresh each frame, so the new state follows its parameter even while fading in.
  BlendState(state_, positions, rotations);
  for (size_t i = 0; i < bones_.size(); ++i) {
    Bone& b = bones_[i];
    if (fade_ < 1) {
      b.position = glm::mix(fromPositions_[i], positions[i], fade_);
      b.rotation = math::Slerp(fromRotations_[i], rotations[i], fade_);
    } else {
      b.position = positions[i];
      b.rotation = rotations[i];
    }
    // Unchanged bones are not written. A bone that IK turned last frame differs from its pose and
    // is put back here, so IK turns do not pile up.
    if (b.transform->localPosition() != b.position) b.transform->setLocalPosition(b.position);
    if (b.transform->localRotation() != b.rotation) b.transform->setLocalRotation(b.rotation);
  }
}

void Animator::SolveIK() {
  for (int g = 0; g < kIKGoalCount; ++g) {
    Goal& goal = goals_[g];
    const Limb& limb = limbs_[g];
    if (controller_ && limb.end) {
      if (goal.hasPosition && goal.positionWeight > 0) {
        Vector3 root = limb.upper->position(), mid = limb.lower->position(),
                end = limb.end->position();
        // The weight slides the target from the animated end to the goal: at 0.5 the limb reaches
        // for the point halfway.
        Vector3 target = glm::mix(end, goal.position, goal.positionWeight);
        // Bend as animated; a straight animated limb bends to the limb's authored side.
        Vector3 line = end - root;
        Vector3 hint = mid - root;
        if (glm::dot(line, line) > 1e-8f) {
          // Takes out the part of the hint along the root-to-end line, leaving the sideways
          // direction of the middle joint. The length test above avoids dividing by zero when the
          // end lies on the root.
          hint -= line * (glm::dot(hint, line) / glm::dot(line, line));
        }
        // Counts as straight when the joint is off the line by less than 1% of the upper bone's
        // length, such as 0.003 for a bone of 0.3. The authored bend is in the animator's frame,
        // hence the turn into world space.
        if (glm::length(hint) < 0.01f * glm::length(mid - root)) {
          hint = transform().rotation() * limb.bend;
        }
        TwoBoneSolution s = SolveTwoBoneIK(root, mid, end, target, hint);
        limb.upper->setRotation(glm::normalize(s.upperTurn * limb.upper->rotation()));
        // Read after the upper bone was set, so a lower bone parented to it has already been
        // carried along; swapping the two lines would give another pose.
        limb.lower->setRotation(glm::normalize(s.lowerTurn * limb.lower->rotation()));
      }
      if (goal.hasRotation && goal.rotationWeight > 0) {
        // Comes after the position step, since turning the upper bones also turns an end bone
        // below them. It works without a position goal too.
        limb.end->setRotation(
            math::Slerp(limb.end->rotation(), goal.rotation, goal.rotationWeight));
      }
    }
    // Cleared even when the limb is absent or the weight is 0, so a goal nobody renews lets go on
    // the next frame.
    goal = Goal{};
  }
}

void RegisterAnimTypes() { (void)Animator::StaticType(); }

// The engine gets a plain pointer, which stays valid because the system is never destroyed.
void InitAnimation() { Engine::Get().Install(SystemId::Animation, &AnimationSystem::Get()); }

}  // namespace mb
