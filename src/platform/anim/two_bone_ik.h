// Analytic two-bone inverse kinematics (arm: shoulder, elbow, wrist; leg: hip, knee, ankle).
#pragma once

#include "platform/core/math.h"

namespace mb {

struct TwoBoneSolution {
  Quaternion upperTurn{1, 0, 0, 0};  // world turn for the upper bone, about the root
  Quaternion lowerTurn{1, 0, 0, 0};  // world turn for the lower bone after upperTurn, about mid
  Vector3 mid{0}, end{0};            // where the joint and the end land (world units)
};

// Turns a chain root -> mid -> end so that end reaches `target`, keeping both bone lengths.
// The joint bends towards `bendHint` (a direction, world): the side of the line root -> target
// on which the mid joint ends up. A target beyond reach is pointed at with the chain straight;
// one closer than the bones allow is met as near as they fold. The law of cosines gives the
// angle at the root: cos A = (a^2 + d^2 - b^2) / (2 a d) for bones a, b and distance d.
TwoBoneSolution SolveTwoBoneIK(const Vector3& root, const Vector3& mid, const Vector3& end,
                               const Vector3& target, const Vector3& bendHint);

}  // namespace mb
