/*
 * Calls StaticType() once on each prop component class and drops the result. AxisSpinner itself is
 * not listed, just the named classes derived from it; a new prop class needs its own line here.
 */
#include "props/props_types.h"

#include "props/button_animation.h"
#include "props/camera_shake.h"
#include "props/follow_target.h"
#include "props/hammer.h"
#include "props/rotate.h"
#include "props/spinners.h"
#include "props/v_pendulum.h"
#include "props/vertical_animation.h"

void RegisterPropsTypes() {
  MoveCylinder::StaticType();
  RingerMove::StaticType();
  CapsuleMove::StaticType();
  Capsulemovement::StaticType();
  CylinderMovement::StaticType();
  RotatingBar::StaticType();
  Hammer::StaticType();
  vPendulum::StaticType();
  Rotate::StaticType();
  VerticalAnimation::StaticType();
  ButtonAnimation::StaticType();
  CameraShake::StaticType();
  FollowTarget::StaticType();
}
