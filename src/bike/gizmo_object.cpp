/*
 * Redraws the marker from the object's current pose in each LateUpdate while debug drawing is
 * enabled.
 */
#include "bike/gizmo_object.h"

#include "platform/core/debug_draw.h"
#include "platform/scene/game_object.h"

using namespace mb;

void GizmoObject::Reflect(Reflector& r) {
  r.Field("GColor", &GizmoObject::GColor);
  r.Field("GSize", &GizmoObject::GSize);
}

void GizmoObject::LateUpdate() {
  if (!DebugDraw::Enabled()) return;
  const Transform& t = transform();
  constexpr float kLineLength = 0.5f;  // world units
  DebugDraw::Line(t.position(), t.position() + t.forward() * kLineLength, GColor);
  // The size is squared: GSize 2 passes 4, and 0.5 passes 0.25.
  DebugDraw::WireBox(t.position(), Vector3(GSize * GSize), t.rotation(), GColor);
}
