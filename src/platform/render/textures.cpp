/*
 * Looks textures up by name and paints the built-in ones from code when first asked for. Find
 * tries the shared registry, then BuiltIn, which hands a colour function to Make; MakePixels runs
 * it for each pixel, and the stored result is shared by later lookups. Register writes to the same
 * registry, so it can replace a built-in. The colour functions use just their arguments and
 * constants, so remade pixels match the first ones.
 */
#include "platform/render/textures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace mb {
namespace {

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Integer hash to 0 ... 1: the same picture on every run and platform.
float Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Value noise that wraps every `period` cells, so textures tile without seams.
float TileNoise(float x, float y, int period, int seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int i, int j) {
    // The second modulo handles negative cells: with period 6, -1 becomes 5 and 6 becomes 0, the
    // cell at the opposite edge.
    return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  // Smoothstep weights have zero slope at both cell edges, which softens the grid lines; fx 0.25
  // gives 0.15625.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

using PixelFn = std::function<Rgb(float u, float v, int x, int y)>;

std::vector<uint8_t> MakePixels(int size, const PixelFn& pixel) {
  std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb c = pixel((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size), x, y);
      uint8_t* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
      // Clamped first, since a value beyond 0 ... 1 would not fit the byte; 0.25 becomes 63.75 and
      // rounds to 64.
      p[0] = uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, c.r)) * 255));
      p[1] = uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, c.g)) * 255));
      p[2] = uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, c.b)) * 255));
      p[3] = 255;
    }
  }
  return px;
}

// A built-in pattern, made again from its function whenever its pixels are needed after an
// upload dropped them.
std::shared_ptr<Texture> Make(const std::string& name, int size, const PixelFn& pixel) {
  auto t = Texture::FromPixels(size, size, MakePixels(size, pixel));
  t->name = name;
  // Captured by copy because the closure outlives this call.
  t->SetSource([size, pixel] { return MakePixels(size, pixel); });
  return t;
}

Rgb Grain(Rgb base, float amount, int x, int y, int seed) {
  // Centred on zero, so amount is the full spread: 0.04 shifts all three channels equally, by at
  // most 0.02 either way.
  float n = Hash(x, y, seed) - 0.5f;
  return {base.r + n * amount, base.g + n * amount, base.b + n * amount};
}

constexpr Rgb kAsphalt{0.25f, 0.27f, 0.32f};

std::shared_ptr<Texture> BuiltIn(const std::string& name) {
  if (name == "white") return Make(name, 4, [](float, float, int, int) { return Rgb{1, 1, 1}; });
  if (name == "checker") {
    return Make(name, 64, [](float, float, int x, int y) {
      return ((x / 8 + y / 8) % 2) ? Rgb{0.78f, 0.78f, 0.8f} : Rgb{0.58f, 0.6f, 0.64f};
    });
  }
  if (name == "stripes") {
    return Make(name, 64, [](float u, float v, int, int) {
      float s = std::fmod(u + v, 0.5f);  // two stripe pairs across the tile, at 45 degrees
      float edge = std::fabs(s - 0.25f);
      // Yellow fills the middle half of each 0.5 period: u + v = 0.25 is yellow, while 0.5 wraps
      // to 0 and is dark.
      return edge < 0.125f ? Rgb{0.96f, 0.78f, 0.06f} : Rgb{0.1f, 0.1f, 0.11f};
    });
  }
  if (name == "grass") {
    return Make(name, 128, [](float u, float v, int x, int y) {
      // In each call the period equals the scale factor, or the tile edges would not meet; the
      // weights sum to 1, keeping n in 0 ... 1.
      float n = TileNoise(u * 6, v * 6, 6, 11) * 0.7f + TileNoise(u * 16, v * 16, 16, 12) * 0.3f;
      Rgb c = Mix(Rgb{0.33f, 0.62f, 0.22f}, Rgb{0.45f, 0.71f, 0.27f}, n);
      return Grain(c, 0.04f, x, y, 13);
    });
  }
  if (name == "asphalt") {
    return Make(name, 128,
                [](float, float, int x, int y) { return Grain(kAsphalt, 0.025f, x, y, 21); });
  }
  if (name == "lane") {
    return Make(name, 128, [](float u, float v, int x, int y) {
      // A strip 0.05 wide around the centre, 6 of the 128 columns; along v, two dashes of 0.3 with
      // gaps of 0.2.
      bool dash = std::fabs(u - 0.5f) < 0.025f && std::fmod(v, 0.5f) < 0.3f;
      return dash ? Rgb{0.95f, 0.95f, 0.92f} : Grain(kAsphalt, 0.025f, x, y, 22);
    });
  }
  if (name == "kerb") {
    return Make(name, 64, [](float, float v, int, int) {
      return int(v * 2) % 2 ? Rgb{0.95f, 0.95f, 0.95f} : Rgb{0.82f, 0.12f, 0.12f};
    });
  }
  if (name == "sand") {
    return Make(name, 128, [](float u, float v, int x, int y) {
      float n = TileNoise(u * 8, v * 8, 8, 31);
      return Grain(Mix(Rgb{0.88f, 0.8f, 0.62f}, Rgb{0.93f, 0.86f, 0.7f}, n), 0.05f, x, y, 32);
    });
  }
  if (name == "dirt") {
    return Make(name, 128, [](float u, float v, int x, int y) {
      float n = TileNoise(u * 8, v * 8, 8, 41);
      return Grain(Mix(Rgb{0.62f, 0.45f, 0.25f}, Rgb{0.72f, 0.54f, 0.3f}, n), 0.07f, x, y, 42);
    });
  }
  return nullptr;
}

std::map<std::string, std::shared_ptr<Texture>>& Registry() {
  static std::map<std::string, std::shared_ptr<Texture>> r;
  return r;
}

}  // namespace

std::shared_ptr<Texture> Textures::Find(const std::string& name) {
  auto& r = Registry();
  auto it = r.find(name);
  if (it != r.end()) return it->second;
  auto t = BuiltIn(name);
  // Unknown names are not stored, so Names() does not list them.
  if (t) r[name] = t;
  return t;
}

void Textures::Register(const std::string& name, std::shared_ptr<Texture> texture) {
  // An existing name is kept, so a texture registered under two names keeps the first.
  if (texture && texture->name.empty()) texture->name = name;
  Registry()[name] = std::move(texture);
}

std::vector<std::string> Textures::Names() {
  // Built-ins are listed even before Find has made them; a pattern added to BuiltIn needs its name
  // here too, or it is missing until first use.
  std::vector<std::string> out{"white", "checker", "stripes", "grass", "asphalt",
                               "lane",  "kerb",    "sand",    "dirt"};
  for (auto& [name, t] : Registry()) {
    bool known = false;
    for (auto& n : out) known = known || n == name;
    if (!known) out.push_back(name);
  }
  return out;
}

}  // namespace mb
