// The 32 named layers. Built in: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water",
// 5 "UI"; the game names the rest (assets/layers.json).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mb {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kIgnoreRaycast = 2;
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);  // "" when unnamed
  static void Define(int layer, std::string name);
  // Mask of the named layers (unknown names are skipped with an error logged).
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  // Reads {"8": "Bike", "9": "Ground", ...}; returns an error text, empty on success.
  [[nodiscard]] static std::string LoadFile(const std::string& path);
};

}  // namespace mb
