// The way a bike faces, read so that it survives any pose: the righting button and the rider's
// put-back after a crash both stand the bike up on this heading.
#pragma once

#include "platform/core/math.h"

namespace bike {

// The compass heading a rotation faces, in degrees about the world's up axis (0 along +z, 90
// along +x). Unlike the Euler yaw it stays put however the bike lies: on its side or upside
// down it still points where its nose does, and standing on its nose or tail the heading is
// read from its up axis, which then lies along the ground.
float Heading(const mb::Quaternion& rotation);

// Pitch 0, roll 0 and the heading of `rotation`.
mb::Quaternion Upright(const mb::Quaternion& rotation);

}  // namespace bike
