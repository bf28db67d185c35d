/*
 * Keeps one process-wide list of debug shapes. The drawing calls fill in a DebugShape and pass it
 * to Queue, a reader takes the list from Shapes(), and EndFrame then ages and removes entries.
 * Nothing here locks, so all calls must come from one thread or be synchronized by the caller.
 */
#include "platform/core/debug_draw.h"

#include <algorithm>

namespace mb {

namespace {

struct State {
  bool enabled = false;
  std::vector<DebugShape> shapes;
};

State& GetState() {
  static State* state = new State();
  return *state;
}

void Queue(DebugShape shape, float durationSeconds) {
  State& s = GetState();
  // While the view is off shapes are dropped, not saved up, so leftover drawing calls cannot grow
  // the list.
  if (!s.enabled) return;
  shape.secondsLeft = durationSeconds > 0 ? durationSeconds : 0;
  s.shapes.push_back(shape);
}

}  // namespace

void DebugDraw::Line(const Vector3& from, const Vector3& to, const Color& color,
                     float durationSeconds) {
  DebugShape shape;
  shape.kind = DebugShape::Kind::Line;
  shape.a = from;
  shape.b = to;
  shape.color = color;
  Queue(shape, durationSeconds);
}

void DebugDraw::WireBox(const Vector3& centre, const Vector3& size, const Quaternion& rotation,
                        const Color& color, float durationSeconds) {
  DebugShape shape;
  shape.kind = DebugShape::Kind::WireBox;
  shape.a = centre;
  shape.b = size;
  shape.rotation = rotation;
  shape.color = color;
  Queue(shape, durationSeconds);
}

void DebugDraw::WireSphere(const Vector3& centre, float radius, const Color& color,
                           float durationSeconds) {
  DebugShape shape;
  shape.kind = DebugShape::Kind::WireSphere;
  shape.a = centre;
  shape.radius = radius;
  shape.color = color;
  Queue(shape, durationSeconds);
}

bool DebugDraw::Enabled() { return GetState().enabled; }

void DebugDraw::SetEnabled(bool on) {
  State& s = GetState();
  s.enabled = on;
  if (!on) s.shapes.clear();  // nothing stale shows up when the view is switched on again
}

// This is the live list, not a copy: queuing, EndFrame and Clear can invalidate iterators into it.
const std::vector<DebugShape>& DebugDraw::Shapes() { return GetState().shapes; }

void DebugDraw::EndFrame(float unscaledDeltaSeconds) {
  // A negative step counts as 0 so that it cannot lengthen a shape's life.
  float dt = unscaledDeltaSeconds > 0 ? unscaledDeltaSeconds : 0;
  auto& shapes = GetState().shapes;
  // A shape of 0.05 s with steps of 0.02 s goes to 0.03, 0.01 and -0.01, so it is there for three
  // frames.
  for (DebugShape& shape : shapes) shape.secondsLeft -= dt;
  // A shape of duration 0 was drawn this frame; one whose time ran out is done too.
  shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                              [](const DebugShape& s) { return s.secondsLeft <= 0; }),
               shapes.end());
}

void DebugDraw::Clear() { GetState().shapes.clear(); }

}  // namespace mb
