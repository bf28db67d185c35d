// An animation controller as data (assets/anim/<name>.json): authored poses of a jointed
// character, states chosen by named float and bool parameters, each state one pose or a blend
// of poses along one float parameter, and the four limbs the IK pass may pin.
//
//   { "fadeSeconds": 0.2,                       cross-fade between states, seconds
//     "parameters": {"speed": 0, "grounded": true},   numbers are floats, true/false bools
//     "poses": {"ride": {"Hips": {"position": [0, 0.1, 0], "rotation": [10, 0, 0]},
//                        "Hips/Spine": [5, 0, 0]}, ...},   bone path -> local Euler degrees
//     "states": [ {"name": "Air", "when": {"grounded": false}, "pose": "air"},
//                 {"name": "Ride", "when": {"speed": {"above": 30}},
//                  "blend": {"by": "right", "poses": [[-1, "leanLeft"], [0, "ride"], [1,
//                  "leanRight"]]}} ],
//     "limbs": {"rightHand": {"upper": "Hips/Spine/ArmR", "lower": "Hips/Spine/ArmR/ForearmR",
//                             "end": "Hips/Spine/ArmR/ForearmR/HandR", "bend": [0, 0, -1]}, ...} }
//
// Bone paths are below the animator's object. A bone a pose leaves out keeps its pose as built
// (the bind pose). The first state whose conditions all hold plays (none: the last); "above" and
// "below" are strict. "bend" is the side the limb's middle joint bends to, in the animator
// object's frame, used when the animated limb is straight.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace mb {

struct AnimBoneKey {
  bool hasPosition = false;
  Vector3 position{0};
  Quaternion rotation{1, 0, 0, 0};
};

struct AnimPose {
  std::map<std::string, AnimBoneKey> bones;
};

struct AnimCondition {
  std::string parameter;
  enum class Test { IsTrue, IsFalse, Above, Below } test = Test::IsTrue;
  float value = 0;
};

struct AnimState {
  std::string name;
  std::vector<AnimCondition> when;
  std::string blendBy;                       // empty: a single pose
  std::vector<std::pair<float, int>> poses;  // (parameter value, pose index), ascending
};

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
inline constexpr int kIKGoalCount = 4;

struct AnimLimb {
  bool present = false;
  std::string upper, lower, end;
  Vector3 bend{0, 0, -1};
};

struct AnimParameterDefault {
  bool isBool = false;
  float value = 0;
};

struct AnimController {
  float fadeSeconds = 0.2f;
  std::map<std::string, AnimParameterDefault> parameters;
  std::vector<std::string> poseNames;
  std::vector<AnimPose> poses;
  std::vector<AnimState> states;
  AnimLimb limbs[kIKGoalCount];

  // Parses a controller document; on a fault, `error` names the label, the field and what was
  // expected.
  [[nodiscard]] static std::shared_ptr<const AnimController> Parse(const std::string& text,
                                                                   const std::string& label,
                                                                   std::string& error);
  // assets/<path>.json, parsed once per process and shared.
  [[nodiscard]] static std::shared_ptr<const AnimController> Load(const std::string& path,
                                                                  std::string& error);
};

}  // namespace mb
