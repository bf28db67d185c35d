// Painted icons, pixel for pixel: the shipped icons and shapes at the awkward places (across the
// tile's edge, in a corner, a negative ring width or rectangle size, sizes far beyond the tile)
// are pinned by a hash of their pixels, so a cheaper painter must paint the same picture.
#include "ads/promo_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/paths.h"
#include "platform/render/texture.h"

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

struct IconCase {
  const char* label;
  std::string description;  // a file under assets/promo/icons when it ends in .json
  uint64_t hash;
};

TEST(PromoIcon, PaintsThePinnedPixels) {
  const IconCase cases[] = {
      {"boat_rush", "boat_rush.json", 0x4074d92cac92a048ull},
      {"kart_gp", "kart_gp.json", 0xf29e4c0887532d09ull},
      {"monster_truck", "monster_truck.json", 0x56f5c3fc2c31d1c0ull},
      {"police_bike", "police_bike.json", 0x6b2f9f742e6971b5ull},
      {"sky_copter", "sky_copter.json", 0xf3dcea92bfec3cfcull},
      {"edges",
       R"({"size": 40, "radius": 6, "top": "#202020", "bottom": "#e0e0e0", "shapes": [
           {"circle": [0.0, 0.5, 0.3], "color": "#ff000080"},
           {"circle": [1.0, 1.0, 0.25], "color": "#00ff00"},
           {"ring": [0.5, 0.5, 0.45, 0.1], "color": "#0000ff"},
           {"rect": [-0.2, 0.9, 1.4, 0.3], "color": "#ffff00", "radius": 3},
           {"circle": [0.5, 0.5, 0.01], "color": "#ffffff"}]})",
       0x233f8f4ddf3401b5ull},
      {"odd sizes",
       R"({"size": 17, "top": "#808080", "shapes": [
           {"ring": [0.3, 0.3, 0.2, -0.05], "color": "#ff00ff"},
           {"circle": [0.7, 0.2, -0.02], "color": "#00ffff"},
           {"rect": [0.8, 0.8, -0.3, -0.2], "color": "#ff8000", "radius": 2},
           {"rect": [0.1, 0.6, 0.3, 0.3], "color": "#0080ff", "radius": -4},
           {"circle": [0.5, 0.5, 1e30], "color": "#10101080"}]})",
       0xb2f86a88eccb2c16ull},
  };
  for (const IconCase& c : cases) {
    std::string description = c.description;
    if (description.size() > 5 && description.substr(description.size() - 5) == ".json") {
      auto text = mb::Paths::ReadText(std::string(MB_ASSET_DIR) + "/promo/icons/" + description);
      ASSERT_TRUE(text) << c.label;
      description = *text;
    }
    std::string error;
    auto texture = promoted::PaintIcon(description, c.label, error);
    ASSERT_NE(texture, nullptr) << c.label << ": " << error;
    EXPECT_EQ(Fnv1a(texture->pixels()), c.hash)
        << c.label << " 0x" << std::hex << Fnv1a(texture->pixels());
  }
}

}  // namespace

namespace {

// A description under the size cap with thousands of shapes once froze the boot for minutes:
// the shapes of one icon and the pixels they paint are bounded, with an error naming the field.
TEST(PromoIcon, TooManyShapesOrTooMuchPaintingIsRefused) {
  auto icon = [](int shapes, const char* shape) {
    std::string j = R"({"size": 512, "shapes": [)";
    for (int i = 0; i < shapes; ++i) j += std::string(i ? ", " : "") + shape;
    return j + "]}";
  };
  const char* tile = R"({"rect": [0, 0, 1, 1], "color": "#ffffff"})";
  const char* dot = R"({"circle": [0.5, 0.5, 0.01], "color": "#ffffff"})";
  struct Case {
    std::string description;
    const char* error;  // null: painted
  };
  const Case cases[] = {
      {icon(22000, dot), "icon: /shapes: expected at most 64 shapes, got 22000"},
      {icon(65, dot), "icon: /shapes: expected at most 64 shapes, got 65"},
      {icon(64, tile), "icon: /shapes/24: expected shapes painting at most 24 tiles"},
      {icon(64, dot), nullptr},
      {icon(20, tile), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description.substr(0, 80));
    std::string error;
    auto texture = promoted::PaintIcon(c.description, "icon", error);
    if (!c.error) {
      EXPECT_NE(texture, nullptr) << error;
      continue;
    }
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
