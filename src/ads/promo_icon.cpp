#include "ads/promo_icon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/render/texture.h"

namespace promoted {

namespace {

using nlohmann::json;

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

bool ParseColor(const json& j, Rgba& out) {
  if (!j.is_string()) return false;
  std::string s = j.get<std::string>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  auto hex = [&](size_t i, float& v) {
    char* end = nullptr;
    std::string part = s.substr(i, 2);
    long n = std::strtol(part.c_str(), &end, 16);
    if (*end != '\0') return false;
    v = float(n) / 255.0f;
    return true;
  };
  out.a = 1;
  return hex(1, out.r) && hex(3, out.g) && hex(5, out.b) && (s.size() == 7 || hex(7, out.a));
}

bool Numbers(const json& j, size_t n, float* out) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

// An optional finite number member; false when it is there but not one (json::value would throw
// on a string, and turn 1e39 into an infinite float).
bool OptionalNumber(const json& object, const char* key, float fallback, float& out) {
  out = fallback;
  if (!object.contains(key)) return true;
  const json& v = object[key];
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 1e6) return false;
  out = float(d);
  return true;
}

constexpr size_t kMaxShapes = 64;
constexpr size_t kMaxTilesPainted = 24;  // pixels visited by all shapes, in whole tiles

// Signed distance (pixels) to a rounded rectangle centred at (cx, cy) with half sizes (hx, hy).
float RoundedRectDistance(float px, float py, float cx, float cy, float hx, float hy, float r) {
  r = std::min({r, hx, hy});
  float qx = std::fabs(px - cx) - (hx - r);
  float qy = std::fabs(py - cy) - (hy - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Coverage of a pixel by a shape from its signed distance (one pixel of soft edge).
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

void Blend(std::vector<float>& px, size_t i, const Rgba& c, float coverage) {
  float a = c.a * coverage;
  px[i] = px[i] * (1 - a) + c.r * a;
  px[i + 1] = px[i + 1] * (1 - a) + c.g * a;
  px[i + 2] = px[i + 2] * (1 - a) + c.b * a;
  px[i + 3] = px[i + 3] * (1 - a) + a;
}

}  // namespace

std::shared_ptr<mb::Texture> PaintIcon(const std::string& description, const std::string& label,
                                       std::string& error) {
  json doc = json::parse(description, nullptr, /*allow_exceptions=*/false);
  auto fail = [&](const std::string& what) {
    error = label + ": " + what;
    return nullptr;
  };
  if (!doc.is_object()) return fail("not an icon description (a JSON object)");
  float sizeValue = 128;
  if (!OptionalNumber(doc, "size", 128, sizeValue) || sizeValue < 16 || sizeValue > 512 ||
      std::floor(sizeValue) != sizeValue) {
    return fail("/size: expected 16 ... 512 pixels");
  }
  const int size = int(sizeValue);
  float radius = 0;
  if (!OptionalNumber(doc, "radius", 0, radius)) return fail("/radius: expected pixels");
  Rgba top, bottom;
  if (!ParseColor(doc.value("top", json("#ffffff")), top)) return fail("/top: expected #rrggbb");
  if (!ParseColor(doc.value("bottom", doc.value("top", json("#ffffff"))), bottom)) {
    return fail("/bottom: expected #rrggbb");
  }
  const float s = float(size);
  const size_t n = size_t(size) * size_t(size);
  std::vector<float> px(n * 4, 0.0f);

  // The tile: a rounded square with a vertical gradient.
  for (int y = 0; y < size; ++y) {
    float t = (float(y) + 0.5f) / s;
    Rgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
           top.b + (bottom.b - top.b) * t, 1};
    for (int x = 0; x < size; ++x) {
      float d =
          RoundedRectDistance(float(x) + 0.5f, float(y) + 0.5f, s / 2, s / 2, s / 2, s / 2, radius);
      Blend(px, (size_t(y) * size_t(size) + size_t(x)) * 4, c, Coverage(d));
    }
  }

  const json shapes = doc.value("shapes", json::array());
  if (!shapes.is_array()) return fail("/shapes: expected an array");
  // A description under the size cap can still list tens of thousands of tile-sized shapes,
  // which froze the boot for minutes: the shapes of one icon and the pixels they paint are
  // bounded (the shipped icons use six shapes and under two tiles' worth of pixels).
  if (shapes.size() > kMaxShapes) {
    return fail("/shapes: expected at most " + std::to_string(kMaxShapes) + " shapes, got " +
                std::to_string(shapes.size()));
  }
  const size_t pixelBudget = kMaxTilesPainted * n;
  size_t painted = 0;
  for (size_t k = 0; k < shapes.size(); ++k) {
    const json& sh = shapes[k];
    std::string at = "/shapes/" + std::to_string(k);
    Rgba color;
    if (!sh.is_object() || !ParseColor(sh.value("color", json("#ffffff")), color)) {
      return fail(at + "/color: expected #rrggbb or #rrggbbaa");
    }
    float v[4];
    std::function<float(float, float)> distance;
    // Pixels outside [x0, x1) x [y0, y1) lie more than half a pixel outside the shape (their
    // coverage is 0), so only the box is visited; two pixels of margin keep rounding out of it.
    float bx0 = 0, by0 = 0, bx1 = s, by1 = s;
    auto bound = [&](float cx, float cy, float hx, float hy) {
      bx0 = cx - hx - 2;
      bx1 = cx + hx + 2;
      by0 = cy - hy - 2;
      by1 = cy + hy + 2;
      if (!std::isfinite(bx0) || !std::isfinite(bx1) || !std::isfinite(by0) ||
          !std::isfinite(by1)) {
        bx0 = by0 = 0;
        bx1 = by1 = s;
      }
    };
    if (sh.contains("circle")) {
      if (!Numbers(sh["circle"], 3, v)) return fail(at + "/circle: expected [x, y, r]");
      float cx = v[0] * s, cy = v[1] * s, r = v[2] * s;
      distance = [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
      bound(cx, cy, std::fabs(r), std::fabs(r));
    } else if (sh.contains("ring")) {
      if (!Numbers(sh["ring"], 4, v)) return fail(at + "/ring: expected [x, y, r, width]");
      float cx = v[0] * s, cy = v[1] * s, r = v[2] * s, w = v[3] * s;
      distance = [=](float x, float y) {
        return std::fabs(std::hypot(x - cx, y - cy) - r) - w / 2;
      };
      const float reach = std::fabs(r) + std::fabs(w) / 2;
      bound(cx, cy, reach, reach);
    } else if (sh.contains("rect")) {
      if (!Numbers(sh["rect"], 4, v)) return fail(at + "/rect: expected [x, y, w, h]");
      float hx = v[2] * s / 2, hy = v[3] * s / 2, cx = v[0] * s + hx, cy = v[1] * s + hy;
      float r = 0;
      if (!OptionalNumber(sh, "radius", 0, r)) return fail(at + "/radius: expected pixels");
      distance = [=](float x, float y) { return RoundedRectDistance(x, y, cx, cy, hx, hy, r); };
      // A rounded rectangle lies inside its box only for sizes and a radius that are not
      // negative; other rectangles keep the whole tile.
      if (hx >= 0 && hy >= 0 && r >= 0) bound(cx, cy, hx, hy);
    } else {
      return fail(at + ": expected a circle, ring or rect");
    }
    const int x0 = int(std::clamp(std::floor(bx0), 0.0f, s));
    const int x1 = int(std::clamp(std::ceil(bx1), 0.0f, s));
    const int y0 = int(std::clamp(std::floor(by0), 0.0f, s));
    const int y1 = int(std::clamp(std::ceil(by1), 0.0f, s));
    painted += size_t(std::max(0, x1 - x0)) * size_t(std::max(0, y1 - y0));
    if (painted > pixelBudget) {
      return fail(at + ": expected shapes painting at most " + std::to_string(kMaxTilesPainted) +
                  " tiles' worth of pixels in all");
    }
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        size_t i = (size_t(y) * size_t(size) + size_t(x)) * 4;
        if (px[i + 3] <= 0) continue;  // shapes stay inside the tile
        float c = Coverage(distance(float(x) + 0.5f, float(y) + 0.5f));
        if (c > 0) Blend(px, i, color, c);
      }
    }
  }

  std::vector<uint8_t> rgba(n * 4);
  for (size_t i = 0; i < rgba.size(); ++i) {
    // Rounds half away from zero as std::lround does (the sum is exact in double precision),
    // without a library call per channel.
    rgba[i] = uint8_t(int(double(std::clamp(px[i], 0.0f, 1.0f) * 255.0f) + 0.5));
  }
  return mb::Texture::FromPixels(size, size, std::move(rgba));
}

}  // namespace promoted
