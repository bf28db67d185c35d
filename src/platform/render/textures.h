// Textures by name, for materials in scene files ("texture": "stripes"). The game ships no image
// files, so the built-in ones are made from code at first use:
//   "white"     plain white
//   "checker"   two greys, 8x8 squares (debug and test floors)
//   "stripes"   yellow and black diagonal hazard stripes
//   "grass"     two gentle greens in soft patches
//   "asphalt"   dark blue-grey with a faint grain
//   "lane"      asphalt with a white dashed centre line along v
//   "kerb"      red and white blocks along u
//   "sand", "dirt"  pale beige and ochre with a soft grain
// Game code may register more (downloaded icons, generated sprites).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/texture.h"

namespace mb {

class Textures {
 public:
  // The texture called `name`, or null when there is none.
  static std::shared_ptr<Texture> Find(const std::string& name);
  static void Register(const std::string& name, std::shared_ptr<Texture> texture);
  static std::vector<std::string> Names();
};

}  // namespace mb
