/*
 * Defines the named UI pictures in code, each as a stack of shape layers, and finds them by name
 * for Sprite. Small helpers make single layers, ButtonLayers combines them into a button, and
 * BuildCatalogue files every stack under its name. The catalogue is built on the first lookup and
 * is constant from then on, which matters because a Sprite found by name points at its entry
 * there. The JSON codec goes through the same lookup, so it accepts just the names in the
 * catalogue.
 */
#include "platform/ui/sprite.h"

#include <algorithm>
#include <map>

#include "platform/core/log.h"
#include "platform/ui/sprite_shapes.h"

namespace mb {

namespace {

using detail::SpriteDef;
using detail::SpriteLayer;
using Shape = SpriteLayer::Shape;
using Tint = SpriteLayer::Tint;

// The house palette (art direction): primary green, secondary blue, danger red, reward gold.
constexpr Color kGreen{0.22f, 0.76f, 0.34f};
constexpr Color kBlue{0.18f, 0.53f, 0.93f};
constexpr Color kRed{0.91f, 0.25f, 0.23f};
constexpr Color kGold{1.0f, 0.76f, 0.18f};
constexpr Color kGrey{0.55f, 0.58f, 0.63f};
constexpr Color kPanel{0.09f, 0.12f, 0.19f, 0.88f};

constexpr float kPanelRadius = 28;  // canvas units at the reference resolution
constexpr float kButtonRadius = 30;

// Fields not set here keep SpriteLayer's defaults. A negative radius is the mark of the pill and
// circle entries below.
SpriteLayer RoundRect(float radius, Color c = {1, 1, 1, 1}) {
  SpriteLayer l;
  l.radius = radius;
  l.color = c;
  return l;
}

// Black at the given alpha. Like the rim and the gloss it is marked AlphaOnly, whereas body layers
// keep the default tint.
SpriteLayer DropShadow(float radius, float offsetY, float softness, float alpha, float grow = 0) {
  SpriteLayer l = RoundRect(radius, {0, 0, 0, alpha});
  l.offset = {0, offsetY};
  l.softness = softness;
  l.grow = grow;
  l.tint = Tint::AlphaOnly;
  return l;
}

SpriteLayer Rim(float radius, float width, float alpha) {
  SpriteLayer l = RoundRect(radius, {1, 1, 1, alpha});
  l.border = width;
  l.tint = Tint::AlphaOnly;
  return l;
}

SpriteLayer Icon(const char* shape, Rect box = {0, 0, 1, 1}, Color c = {1, 1, 1, 1}) {
  SpriteLayer l;
  l.shape = Shape::Icon;
  l.icon = detail::FindIconShape(shape);
  l.box = box;
  l.color = c;
  return l;
}

// A big friendly button: soft shadow, two-tone vertical gradient, a gloss on the upper half,
// a light rim.
std::vector<SpriteLayer> ButtonLayers(float radius, Color body) {
  SpriteLayer b = RoundRect(radius, body);
  b.gradientTop = 1.1f;
  b.gradientBottom = 0.8f;
  // The gloss must stay inside the body: concentric corners for rounded rectangles, and for
  // circles and pills a box whose round ends fall inside the body's (checked for both).
  constexpr float kGlossInset = 6;  // canvas units
  // Radius 30 becomes 24, matching the inset of 6 applied through grow below. The lower limit of 0
  // matters because a small radius would otherwise turn negative and be taken for a pill.
  SpriteLayer gloss =
      RoundRect(radius < 0 ? -1 : std::max(0.0f, radius - kGlossInset), {1, 1, 1, 0.12f});
  if (radius < 0) {
    // Spans 0.12 to 0.88 across and 0.46 to 0.94 upwards, clear of the round ends.
    gloss.box = {0.12f, 0.46f, 0.76f, 0.48f};
  } else {
    gloss.box = {0, 0.5f, 1, 0.5f};
    gloss.grow = -kGlossInset;
  }
  gloss.tint = Tint::AlphaOnly;
  // Listed from back to front: the shadow lies under the body, and the gloss and rim lie over it.
  return {DropShadow(radius, -7, 9, 0.38f), b, gloss, Rim(radius, 3, 0.22f)};
}

std::map<std::string, SpriteDef, std::less<>> BuildCatalogue() {
  std::map<std::string, SpriteDef, std::less<>> c;
  // A later entry replaces an earlier one of the same name, so an icon shape would override a
  // plain shape, and a picture would override both. aspect is width over height; it stays 0 for
  // panels, bars and rectangular buttons, which have no set ratio.
  auto add = [&](std::string name, std::vector<SpriteLayer> layers, float aspect = 0) {
    SpriteDef d;
    d.name = name;
    d.layers = std::move(layers);
    d.aspect = aspect;
    c[name] = std::move(d);
  };

  // Plain shapes.
  add("white", {RoundRect(0)});
  add("rounded", {RoundRect(kPanelRadius)});
  add("pill", {RoundRect(-1)});
  add("circle", {RoundRect(-1)}, 1);
  add("shadow", {DropShadow(kPanelRadius, 0, 18, 0.5f)});
  SpriteLayer frame = RoundRect(kPanelRadius);
  frame.border = 6;
  add("frame", {frame});

  // Panels: rounded, soft drop shadow, light rim; dark translucent over the 3D view.
  add("panel", {DropShadow(kPanelRadius, -10, 22, 0.45f, 4), RoundRect(kPanelRadius),
                Rim(kPanelRadius, 3, 0.16f)});
  add("panel_dark", {DropShadow(kPanelRadius, -10, 22, 0.45f, 4), RoundRect(kPanelRadius, kPanel),
                     Rim(kPanelRadius, 3, 0.16f)});
  SpriteLayer header = RoundRect(kPanelRadius);
  header.gradientTop = 1.08f;
  header.gradientBottom = 0.86f;
  add("panel_header", {header});

  // Buttons.
  add("button", ButtonLayers(kButtonRadius, {1, 1, 1, 1}));
  add("button_green", ButtonLayers(kButtonRadius, kGreen));
  add("button_blue", ButtonLayers(kButtonRadius, kBlue));
  add("button_red", ButtonLayers(kButtonRadius, kRed));
  add("button_gold", ButtonLayers(kButtonRadius, kGold));
  add("button_grey", ButtonLayers(kButtonRadius, kGrey));
  add("pill_button", ButtonLayers(-1, {1, 1, 1, 1}));
  // Same layers as pill_button; the aspect of 1 is what makes the pill a circle.
  add("circle_button", ButtonLayers(-1, {1, 1, 1, 1}), 1);
  add("circle_green", ButtonLayers(-1, kGreen), 1);
  add("circle_blue", ButtonLayers(-1, kBlue), 1);
  add("circle_red", ButtonLayers(-1, kRed), 1);

  // Bars (timer, boost, loading): a dark pill track and a graded fill.
  add("bar_back", {RoundRect(-1, {0, 0, 0, 0.45f}), Rim(-1, 2, 0.18f)});
  SpriteLayer fill = RoundRect(-1);
  fill.gradientTop = 1.12f;
  fill.gradientBottom = 0.82f;
  add("bar_fill", {fill});

  // Every icon shape on its own, white, tinted by the Image's colour.
  for (const auto& s : detail::IconShapes()) add(s.name, {Icon(s.name)}, s.extent.x / s.extent.y);

  // Pictures in their own colours.
  add("coin",
      {Icon("disc", {0, 0, 1, 1}, kGold),
       Icon("ring", {0.06f, 0.06f, 0.88f, 0.88f}, {0.86f, 0.56f, 0.08f}),
       Icon("star", {0.27f, 0.27f, 0.46f, 0.46f}, {1.0f, 0.93f, 0.6f})},
      1);
  add("heart",
      {Icon("heart_shape", {0, 0, 1, 1}, {0.94f, 0.23f, 0.3f}),
       Icon("disc", {0.22f, 0.56f, 0.18f, 0.18f}, {1, 1, 1, 0.55f})},
      1);
  add("heart_empty", {Icon("heart_shape", {0, 0, 1, 1}, {0, 0, 0, 0.4f})}, 1);
  // The gold star is inset by 0.09 on each side, so the darker star behind it shows as an edge.
  add("star_gold",
      {Icon("star", {0, 0, 1, 1}, {0.8f, 0.5f, 0.05f}),
       Icon("star", {0.09f, 0.09f, 0.82f, 0.82f}, kGold),
       Icon("disc", {0.4f, 0.55f, 0.12f, 0.12f}, {1, 1, 1, 0.5f})},
      1);
  add("star_empty",
      {Icon("star", {0, 0, 1, 1}, {0, 0, 0, 0.35f}),
       Icon("star_outline", {0, 0, 1, 1}, {1, 1, 1, 0.45f})},
      1);
  SpriteLayer badge = RoundRect(-1, kRed);
  // Box fractions apply to each axis separately: on a badge of 140 by 100 the play icon's box is
  // 61.6 by 64, nearly square.
  add("video_badge",
      {DropShadow(-1, -4, 6, 0.4f), badge, Rim(-1, 2, 0.3f),
       Icon("play", {0.28f, 0.18f, 0.44f, 0.64f})},
      1.4f);
  add("lock_badge",
      {DropShadow(-1, -4, 8, 0.4f), RoundRect(-1, {0.1f, 0.12f, 0.18f, 0.9f}), Rim(-1, 2, 0.25f),
       Icon("lock", {0.22f, 0.2f, 0.56f, 0.58f}, kGold)},
      1);
  add("gauge",
      {RoundRect(-1, {0.04f, 0.06f, 0.11f, 0.78f}), Rim(-1, 3, 0.2f),
       Icon("gauge_ticks", {0.06f, 0.06f, 0.88f, 0.88f}, {1, 1, 1, 0.85f}),
       Icon("gauge_arc", {0.06f, 0.06f, 0.88f, 0.88f}, {1, 1, 1, 0.95f})},
      1);
  return c;
}

// The static local is initialised once, on the first call. Pointers to entries stay valid as long
// as the catalogue lives, since nothing changes the map afterwards.
const std::map<std::string, SpriteDef, std::less<>>& Catalogue() {
  static const auto catalogue = BuildCatalogue();
  return catalogue;
}

// name() returns a reference, so a sprite without a definition needs a string that outlives the
// call.
const std::string kEmpty;

}  // namespace

Sprite::Sprite(std::string_view name) {
  *this = Find(name);
  // Unlike Find, which reports a miss only through the empty result, this constructor also logs
  // it; the sprite stays empty and the program goes on.
  if (!def_) Log::Error("no sprite named '" + std::string(name) + "' in the UI atlas");
}

Sprite Sprite::Find(std::string_view name) {
  Sprite s;
  auto it = Catalogue().find(name);
  if (it != Catalogue().end()) s.def_ = &it->second;
  return s;
}

// The names come out sorted, because the catalogue is an ordered map.
std::vector<std::string> Sprite::Names() {
  std::vector<std::string> out;
  for (const auto& [name, def] : Catalogue()) out.push_back(name);
  return out;
}

const std::string& Sprite::name() const { return def_ ? def_->name : kEmpty; }

void FieldCodec<Sprite>::Read(const Json& j, Sprite& out, ReadContext& ctx) {
  if (j.is_null()) {
    out = Sprite();
    return;
  }
  const Json* name = &j;
  // An object with further keys is not unwrapped, so it fails the string test below. On each
  // failure out keeps its former value.
  if (j.is_object() && j.size() == 1 && j.contains("sprite")) name = &j["sprite"];
  if (!name->is_string()) return ctx.Fail("a sprite name or {\"sprite\": \"name\"}");
  Sprite s = Sprite::Find(name->get<std::string>());
  if (!s)
    return ctx.Fail("the name of a sprite of the UI atlas, got '" + name->get<std::string>() + "'");
  out = s;
}

// Read accepts both forms written here, null and the object. A sprite that was read from a plain
// string is written back as the object.
Json FieldCodec<Sprite>::Write(const Sprite& s) {
  if (!s) return nullptr;
  return Json{{"sprite", s.name()}};
}

}  // namespace mb
