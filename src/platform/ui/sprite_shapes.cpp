/*
 * Defines the UI icons as signed distance functions and bakes them into byte distance fields. A
 * few primitives (circle, rounded box, capsule, polygon, arc) are joined by minimum and maximum
 * into one function per icon, and a table pairs each function with a name. A caller turns a name
 * into a table index with FindIconShape and passes that index to RenderIconField, which samples
 * the function once per texel. All shapes share one coordinate system, centred on the origin, so
 * an icon can be built by reusing another or by feeding it a mirrored or turned point.
 */
#include "platform/ui/sprite_shapes.h"

#include <algorithm>
#include <cmath>

namespace mb::detail {

namespace {

using V = Vector2;
constexpr float kPi = math::kPi;

// --- Distance primitives (exact Euclidean distances, negative inside). ---

float Circle(V p, V c, float r) { return glm::length(p - c) - r; }

// `half` is the full half size with the rounding included: the core shrinks by `radius` and the
// final subtraction grows it back. The radius should therefore not exceed the smaller half size.
// The first term of the result measures points outside the core, the second points within it.
float Box(V p, V c, V half, float radius = 0) {
  V q = glm::abs(p - c) - half + V(radius);
  return glm::length(glm::max(q, V(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A capsule: h is the position along a-b of the point nearest to p, clamped to the ends, which
// makes the ends round. a and b must differ, since h divides by the squared length.
float Segment(V p, V a, V b, float halfWidth) {
  V pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - halfWidth;
}

// Any simple polygon (even-odd inside test).
float Polygon(V p, const V* v, int n) {
  // Squared distances are compared in the loop, so a single square root at the end is enough.
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  // j trails i by one and starts at the last vertex, so the outline closes itself and the first
  // point must not be repeated: an edge of zero length would divide by zero below.
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    V e = v[j] - v[i];
    V w = p - v[i];
    V b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // An edge flips the sign when a horizontal ray from p crosses it: all three tests hold for an
    // edge spanning p.y in one direction, none for the other. Vertices may therefore run clockwise
    // or counter-clockwise. Pairing >= with < counts a vertex shared by two edges once.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
template <size_t N>
float Polygon(V p, const V (&v)[N]) {
  return Polygon(p, v, int(N));
}

// A ring of radius r and half width w from angle a0 to a1 (degrees, counter-clockwise from +x),
// with round ends.
float Arc(V p, V c, float r, float w, float a0, float a1) {
  V d = p - c;
  float ang = std::atan2(d.y, d.x) * math::kRad2Deg;
  // Angles are measured from a0 and wrapped into 0..360, so arcs may cross the atan2 seam at 180
  // degrees. For the arc from -10 to 265 the sweep is 275; a point at -90 gives 640 mod 360 = 280
  // and falls in the gap. A full turn wraps to a sweep of 0, hence the separate test for 360.
  auto inside = [&](float a) {
    float t = std::fmod(a - a0 + 720.0f, 360.0f);
    return t <= std::fmod(a1 - a0 + 720.0f, 360.0f) || a1 - a0 >= 360.0f;
  };
  if (inside(ang)) return std::fabs(glm::length(d) - r) - w;
  // In the gap the nearest part of the arc is one of its two ends, each treated as a disc of
  // radius w.
  V e0 = c + r * V(std::cos(a0 * math::kDeg2Rad), std::sin(a0 * math::kDeg2Rad));
  V e1 = c + r * V(std::cos(a1 * math::kDeg2Rad), std::sin(a1 * math::kDeg2Rad));
  return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}

// Turning the point by this much makes the shape evaluated with it appear turned counter-clockwise
// by `degrees`: at 90, p = (0, 1) reads the shape at (1, 0).
V Rotate(V p, float degrees) {
  float a = degrees * math::kDeg2Rad, c = std::cos(a), s = std::sin(a);
  return {c * p.x + s * p.y, -s * p.x + c * p.y};  // p in a frame turned by `degrees`
}

// Union and Cut keep the sign right, but the distance may fall short of the true one near overlaps
// and cut corners.
float Union(float a, float b) { return std::min(a, b); }
// Removes b from a: negating b swaps its inside and outside, and the maximum keeps what lies in
// both.
float Cut(float a, float b) { return std::max(a, -b); }

// --- The icons. ---

float Star(V p) {
  // Ten corners, 36 degrees apart from the top, alternate between the outer radius 0.98 and the
  // inner 0.42. The -0.06 lowers the star to balance it about the centre: the top point is at 0.94
  // * 0.98 = 0.92, the lowest ones at about -0.85.
  V v[10];
  for (int i = 0; i < 10; ++i) {
    float a = (90.0f + 36.0f * i) * math::kDeg2Rad;
    float r = i % 2 == 0 ? 0.98f : 0.42f;
    v[i] = V(std::cos(a), std::sin(a) - 0.06f) * r;
  }
  return Polygon(p, v, 10);
}

// The band covers star distances from -0.14 to 0, so it lies wholly within the star and both icons
// have the same silhouette.
float StarOutline(V p) { return std::fabs(Star(p) + 0.07f) - 0.07f; }

// The shackle's legs run down to y = 0, below the body's top edge at 0.2, so the parts merge
// without a seam. The keyhole is cut last, from the joined shape.
float Lock(V p) {
  float body = Box(p, {0, -0.3f}, {0.62f, 0.5f}, 0.12f);
  float shackle = Union(Arc(p, {0, 0.3f}, 0.36f, 0.1f, 0, 180),
                        Union(Segment(p, {-0.36f, 0.3f}, {-0.36f, 0.0f}, 0.1f),
                              Segment(p, {0.36f, 0.3f}, {0.36f, 0.0f}, 0.1f)));
  float hole = Union(Circle(p, {0, -0.22f}, 0.12f), Box(p, {0, -0.42f}, {0.05f, 0.16f}));
  return Cut(Union(body, shackle), hole);
}

float Arrow(V p) {  // pointing right
  const V v[] = {{-0.9f, 0.2f},   {0.05f, 0.2f},  {0.05f, 0.62f}, {0.92f, 0.0f},
                 {0.05f, -0.62f}, {0.05f, -0.2f}, {-0.9f, -0.2f}};
  // Subtracting a constant from a distance grows the shape by that amount and rounds its outer
  // corners: the tip at 0.92 reaches 0.96. The other polygon icons use the same step, so their
  // vertices must leave room for it inside the unit square.
  return Polygon(p, v) - 0.04f;
}
// The other directions remap the point, not the vertices. For ArrowUp the point (0, 0.92) reads
// Arrow at (0.92, 0), its tip.
float ArrowLeft(V p) { return Arrow({-p.x, p.y}); }
float ArrowUp(V p) { return Arrow({p.y, -p.x}); }
float ArrowDown(V p) { return Arrow({-p.y, p.x}); }

float Chevron(V p) {  // pointing right
  return Union(Segment(p, {-0.3f, 0.7f}, {0.35f, 0.0f}, 0.16f),
               Segment(p, {-0.3f, -0.7f}, {0.35f, 0.0f}, 0.16f));
}
float ChevronLeft(V p) { return Chevron({-p.x, p.y}); }

float Play(V p) {
  const V v[] = {{-0.55f, 0.78f}, {0.8f, 0.0f}, {-0.55f, -0.78f}};
  // Adding 0.08 to p.x moves the triangle left by 0.08, which centres it: with the rounding it
  // spans -0.73 to 0.82.
  return Polygon(p + V(0.08f, 0), v) - 0.1f;
}

float Pause(V p) {
  return Union(Box(p, {-0.34f, 0}, {0.19f, 0.78f}, 0.08f),
               Box(p, {0.34f, 0}, {0.19f, 0.78f}, 0.08f));
}

float Music(V p) {
  float heads = Union(Circle(p, {-0.42f, -0.58f}, 0.26f), Circle(p, {0.5f, -0.42f}, 0.26f));
  float stems =
      Union(Box(p, {-0.22f, 0.05f}, {0.07f, 0.62f}), Box(p, {0.7f, 0.2f}, {0.07f, 0.62f}));
  // The beam runs from the left stem's outer side at -0.29 to the right stem's at 0.77 and covers
  // both stem tops.
  const V beam[] = {{-0.29f, 0.55f}, {0.77f, 0.8f}, {0.77f, 0.98f}, {-0.29f, 0.73f}};
  return Union(heads, Union(stems, Polygon(p, beam)));
}

float Slash(V p) { return Segment(p, {-0.85f, 0.85f}, {0.85f, -0.85f}, 0.09f); }
// The cutter's half width is 0.2 and the slash's 0.09, which leaves a clear gap of 0.11 on either
// side.
float MusicOff(V p) {
  // The slash cuts a gap into the note before it is drawn over it.
  return Union(Cut(Music(p), Segment(p, {-0.85f, 0.85f}, {0.85f, -0.85f}, 0.2f)), Slash(p));
}

float Speaker(V p) {
  const V v[] = {{-0.85f, 0.25f}, {-0.45f, 0.25f},  {0.0f, 0.65f},
                 {0.0f, -0.65f},  {-0.45f, -0.25f}, {-0.85f, -0.25f}};
  return Polygon(p, v) - 0.05f;
}
float Sound(V p) {
  return Union(Speaker(p), Union(Arc(p, {0.0f, 0}, 0.38f, 0.07f, -50, 50),
                                 Arc(p, {0.0f, 0}, 0.72f, 0.07f, -50, 50)));
}
float SoundOff(V p) {
  return Union(Speaker(p), Union(Segment(p, {0.3f, 0.3f}, {0.85f, -0.3f}, 0.08f),
                                 Segment(p, {0.3f, -0.3f}, {0.85f, 0.3f}, 0.08f)));
}

float Video(V p) {  // a film camera
  float body = Box(p, {-0.18f, 0}, {0.6f, 0.45f}, 0.14f);
  // The lens starts at x = 0.42, exactly the body's right edge (-0.18 + 0.6), and its rounding
  // overlaps the body.
  const V lens[] = {{0.42f, 0.0f}, {0.92f, 0.42f}, {0.92f, -0.42f}};
  return Union(body, Polygon(p, lens) - 0.04f);
}

float Heart(V p) {
  // The classic parametric heart curve, sampled: x = 16 sin^3 t, y = 13 cos t - 5 cos 2t - ...
  static const auto kPoints = [] {
    // The 64 points are computed once, on the first call, then reused for every texel. The curve
    // reaches 16 sideways and -17 downwards; after the shift by 2.5 and the division by 17.5 that
    // becomes 0.91 and -0.83, inside the unit square.
    std::vector<V> pts;
    for (int i = 0; i < 64; ++i) {
      float t = 2 * kPi * float(i) / 64;
      float s = std::sin(t);
      float x = 16 * s * s * s;
      float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
      pts.push_back(V(x, y + 2.5f) / 17.5f);
    }
    return pts;
  }();
  return Polygon(p, kPoints.data(), int(kPoints.size()));
}

float Gear(V p) {
  float d = Circle(p, {0, 0}, 0.66f);
  for (int i = 0; i < 8; ++i) {
    // One tooth is defined at the top and the point is turned to each of eight positions. A tooth
    // starts at radius 0.56, inside the disc of 0.66, so it joins on.
    V q = Rotate(p, 45.0f * i);
    d = Union(d, Box(q, {0, 0.76f}, {0.15f, 0.2f}, 0.05f));
  }
  return Cut(d, Circle(p, {0, 0}, 0.27f));
}

float Home(V p) {
  const V roof[] = {{-0.95f, 0.05f}, {0.0f, 0.88f},    {0.95f, 0.05f}, {0.75f, 0.05f},
                    {0.75f, -0.85f}, {-0.75f, -0.85f}, {-0.75f, 0.05f}};
  float house = Polygon(p, roof) - 0.04f;
  return Cut(house, Box(p, {0, -0.55f}, {0.17f, 0.32f}, 0.04f));
}

float Restart(V p) {
  // The arc leaves the sector from 0 to 60 degrees open for the arrow head.
  float arc = Arc(p, {0, 0}, 0.62f, 0.13f, 60, 360);
  // Arrow head at the arc's start (angle 60), pointing along the turn (clockwise).
  V tip = V(std::cos(60 * math::kDeg2Rad), std::sin(60 * math::kDeg2Rad)) * 0.62f;
  const V head[] = {tip + V(-0.42f, 0.18f), tip + V(0.2f, 0.38f), tip + V(0.12f, -0.3f)};
  return Union(arc, Polygon(p, head) - 0.03f);
}

float Close(V p) {
  return Union(Segment(p, {-0.62f, -0.62f}, {0.62f, 0.62f}, 0.15f),
               Segment(p, {-0.62f, 0.62f}, {0.62f, -0.62f}, 0.15f));
}

float Check(V p) {
  return Union(Segment(p, {-0.7f, 0.02f}, {-0.2f, -0.5f}, 0.15f),
               Segment(p, {-0.2f, -0.5f}, {0.75f, 0.6f}, 0.15f));
}

float Plus(V p) {
  return Union(Box(p, {0, 0}, {0.75f, 0.15f}, 0.06f), Box(p, {0, 0}, {0.15f, 0.75f}, 0.06f));
}
float Minus(V p) { return Box(p, {0, 0}, {0.75f, 0.15f}, 0.06f); }

float Ring(V p) { return std::fabs(glm::length(p) - 0.84f) - 0.14f; }
float Disc(V p) { return glm::length(p) - 0.96f; }

// The dashboard: an arc of 275 degrees from the right (-10) round the top to low left (265),
// the sweep of the rev needle, with ticks inside it.
float GaugeArc(V p) { return Arc(p, {0, 0}, 0.9f, 0.05f, -10, 265); }
// Eleven ticks, 27.5 degrees apart, run from -10 to 265, the same ends as GaugeArc; changing one
// sweep means changing the other. Even ticks are longer and thicker. All stop at radius 0.8, short
// of the arc's inner edge at 0.85.
float GaugeTicks(V p) {
  float d = 1e9f;
  for (int i = 0; i <= 10; ++i) {
    float a = (-10.0f + 27.5f * i) * math::kDeg2Rad;
    V dir(std::cos(a), std::sin(a));
    float inner = i % 2 == 0 ? 0.64f : 0.72f;
    d = Union(d, Segment(p, dir * inner, dir * 0.8f, i % 2 == 0 ? 0.035f : 0.022f));
  }
  return d;
}
// A needle from the centre to the top, on a hub: rotate the image about its centre.
float Needle(V p) {
  const V v[] = {{-0.06f, 0.0f}, {0.0f, 0.92f}, {0.06f, 0.0f}};
  return Union(Polygon(p, v) - 0.01f, Circle(p, {0, 0}, 0.12f));
}

float Flag(V p) {
  float pole = Box(p, {-0.62f, 0}, {0.07f, 0.92f}, 0.03f);
  const V cloth[] = {{-0.55f, 0.88f}, {0.85f, 0.62f}, {-0.55f, 0.15f}};
  return Union(pole, Polygon(p, cloth) - 0.03f);
}

float Bolt(V p) {
  const V v[] = {{0.22f, 0.95f},   {-0.55f, -0.08f}, {-0.05f, -0.08f},
                 {-0.22f, -0.95f}, {0.55f, 0.12f},   {0.05f, 0.12f}};
  return Polygon(p, v) - 0.03f;
}

float Camera(V p) {
  float body = Box(p, {0, -0.1f}, {0.88f, 0.58f}, 0.14f);
  float bump = Box(p, {-0.25f, 0.55f}, {0.3f, 0.16f}, 0.06f);
  float lens = std::fabs(glm::length(p - V(0, -0.1f)) - 0.3f) - 0.07f;
  // The lens ring is added after the cut, or the cut would remove it. Its outer edge at 0.37
  // leaves a gap of 0.07 to the opening of 0.44.
  return Union(Cut(Union(body, bump), Circle(p, {0, -0.1f}, 0.44f)), lens);
}

float Siren(V p) {
  // The box removes everything below y = -0.15 and so keeps the circle's upper half.
  float dome = Union(Cut(Circle(p, {0, -0.15f}, 0.45f), Box(p, {0, -0.6f}, {1, 0.45f})),
                     Box(p, {0, -0.15f}, {0.45f, 0.02f}));
  float base = Box(p, {0, -0.32f}, {0.62f, 0.13f}, 0.05f);
  float rays = Union(Segment(p, {0, 0.48f}, {0, 0.9f}, 0.07f),
                     Union(Segment(p, {-0.55f, 0.3f}, {-0.85f, 0.55f}, 0.07f),
                           Segment(p, {0.55f, 0.3f}, {0.85f, 0.55f}, 0.07f)));
  return Union(Union(dome, base), rays);
}

float Cart(V p) {
  const V basket[] = {{-0.6f, 0.45f}, {0.9f, 0.45f}, {0.7f, -0.25f}, {-0.45f, -0.25f}};
  float b = Polygon(p, basket) - 0.03f;
  float handle = Segment(p, {-0.6f, 0.45f}, {-0.85f, 0.75f}, 0.07f);
  float wheels = Union(Circle(p, {-0.3f, -0.62f}, 0.15f), Circle(p, {0.55f, -0.62f}, 0.15f));
  return Union(Union(b, handle), wheels);
}

float Clock(V p) {
  float ring = std::fabs(glm::length(p) - 0.78f) - 0.11f;
  float hands =
      Union(Segment(p, {0, 0}, {0, 0.5f}, 0.08f), Segment(p, {0, 0}, {0.36f, -0.2f}, 0.08f));
  return Union(ring, hands);
}

float Trophy(V p) {
  const V cup[] = {{-0.55f, 0.85f}, {0.55f, 0.85f}, {0.42f, 0.05f},
                   {0.1f, -0.2f},   {-0.1f, -0.2f}, {-0.42f, 0.05f}};
  float c = Polygon(p, cup) - 0.03f;
  float handles = Union(Arc(p, {-0.55f, 0.5f}, 0.25f, 0.06f, 90, 270),
                        Arc(p, {0.55f, 0.5f}, 0.25f, 0.06f, -90, 90));
  float stem = Box(p, {0, -0.42f}, {0.09f, 0.25f});
  float base = Box(p, {0, -0.78f}, {0.42f, 0.12f}, 0.05f);
  return Union(Union(c, handles), Union(stem, base));
}

float Gift(V p) {
  float box = Box(p, {0, -0.3f}, {0.72f, 0.55f}, 0.06f);
  float lid = Box(p, {0, 0.32f}, {0.85f, 0.16f}, 0.05f);
  // The upright gap is the ribbon; the flat one, from 0.085 to 0.155, parts the box from the lid,
  // which begins at 0.16.
  float gaps = Union(Box(p, {0, -0.1f}, {0.1f, 1.0f}), Box(p, {0, 0.12f}, {1.0f, 0.035f}));
  float bow = Union(Circle(p, {-0.22f, 0.65f}, 0.17f), Circle(p, {0.22f, 0.65f}, 0.17f));
  // The bow joins after the cut, since the ribbon gap would otherwise slice its inner sides.
  return Union(Cut(Union(box, lid), gaps), Cut(bow, Circle(p, {0, 0.9f}, 0.1f)));
}

float Bike(V p) {
  float wheels = Union(std::fabs(Circle(p, {-0.55f, -0.35f}, 0.3f)) - 0.07f,
                       std::fabs(Circle(p, {0.58f, -0.35f}, 0.3f)) - 0.07f);
  const V body[] = {{-0.5f, -0.1f}, {-0.2f, 0.2f}, {0.35f, 0.25f},
                    {0.45f, 0.05f}, {0.1f, -0.2f}, {-0.25f, -0.25f}};
  float frame = Polygon(p, body) - 0.04f;
  float fork = Segment(p, {0.3f, 0.45f}, {0.58f, -0.35f}, 0.06f);
  float bar = Segment(p, {0.2f, 0.5f}, {0.42f, 0.5f}, 0.06f);
  float seat = Box(p, {-0.2f, 0.3f}, {0.25f, 0.06f}, 0.05f);
  return Union(Union(wheels, frame), Union(Union(fork, bar), seat));
}

float Pedal(V p) {  // the brake: a pedal plate
  return Union(Box(Rotate(p, -15), {0.0f, 0.1f}, {0.5f, 0.7f}, 0.18f),
               Segment(p, {0.1f, -0.55f}, {0.3f, -0.9f}, 0.1f));
}

float Info(V p) {
  return Union(Circle(p, {0, 0.55f}, 0.16f), Box(p, {0, -0.25f}, {0.14f, 0.5f}, 0.05f));
}

// An icon's position here is its index, and the atlas caches cells under that index, so the order
// must stay fixed while the program runs. Names should be unique: a lookup stops at the first
// match.
const std::vector<IconShape> kShapes = {
    {"star", {1, 1}, &Star},
    {"star_outline", {1, 1}, &StarOutline},
    {"lock", {1, 1}, &Lock},
    {"arrow_right", {1, 1}, &Arrow},
    {"arrow_left", {1, 1}, &ArrowLeft},
    {"arrow_up", {1, 1}, &ArrowUp},
    {"arrow_down", {1, 1}, &ArrowDown},
    {"chevron_right", {1, 1}, &Chevron},
    {"chevron_left", {1, 1}, &ChevronLeft},
    {"play", {1, 1}, &Play},
    {"pause", {1, 1}, &Pause},
    {"music", {1, 1}, &Music},
    {"music_off", {1, 1}, &MusicOff},
    {"sound", {1, 1}, &Sound},
    {"sound_off", {1, 1}, &SoundOff},
    {"video", {1, 1}, &Video},
    {"heart_shape", {1, 1}, &Heart},
    {"gear", {1, 1}, &Gear},
    {"home", {1, 1}, &Home},
    {"restart", {1, 1}, &Restart},
    {"close", {1, 1}, &Close},
    {"check", {1, 1}, &Check},
    {"plus", {1, 1}, &Plus},
    {"minus", {1, 1}, &Minus},
    {"ring", {1, 1}, &Ring},
    {"disc", {1, 1}, &Disc},
    {"gauge_arc", {1, 1}, &GaugeArc},
    {"gauge_ticks", {1, 1}, &GaugeTicks},
    {"needle", {1, 1}, &Needle},
    {"flag", {1, 1}, &Flag},
    {"bolt", {1, 1}, &Bolt},
    {"camera", {1, 1}, &Camera},
    {"siren", {1, 1}, &Siren},
    {"cart", {1, 1}, &Cart},
    {"clock", {1, 1}, &Clock},
    {"trophy", {1, 1}, &Trophy},
    {"gift", {1, 1}, &Gift},
    {"bike", {1, 1}, &Bike},
    {"pedal", {1, 1}, &Pedal},
    {"info", {1, 1}, &Info},
    {"slash", {1, 1}, &Slash},
};

}  // namespace

const std::vector<IconShape>& IconShapes() { return kShapes; }

// A linear, case-sensitive search. The -1 for an unknown name must not reach RenderIconField,
// which does not check its index.
int FindIconShape(std::string_view name) {
  for (size_t i = 0; i < kShapes.size(); ++i) {
    if (name == kShapes[i].name) return int(i);
  }
  return -1;
}

// `out` may point into a larger image, with `stride` as that image's row length. `spread` must be
// above 0 and less than half the longer side, as both scales below divide by values derived from
// it. With a 64 x 64 block and a spread of 8, the shape gets 48 texels, one texel is 2 / 48 shape
// units, and the value changes by 16 per texel.
void RenderIconField(int icon, int width, int height, int spread, uint8_t* out, int stride) {
  const IconShape& s = kShapes[size_t(icon)];
  const float inner = float(std::max(width, height) - 2 * spread);
  // One scale serves both axes, so distances stay equal in every direction.
  const float unitsPerTexel = 2.0f * std::max(s.extent.x, s.extent.y) / inner;
  const float bytesPerTexel = 128.0f / float(spread);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Texel centres, the block's centre at the shape's origin.
      V p((x + 0.5f - width * 0.5f) * unitsPerTexel, (y + 0.5f - height * 0.5f) * unitsPerTexel);
      float d = s.distance(p) / unitsPerTexel;
      // With a spread of 8, a texel 2 texels outside the edge gets 128 - 32 = 96. Deep inside, the
      // value would pass 255, so it is clamped before the conversion to a byte.
      float v = 128.0f - d * bytesPerTexel;
      out[y * stride + x] = uint8_t(std::clamp(v, 0.0f, 255.0f));
    }
  }
}

}  // namespace mb::detail
