// Icons of the shipped default feed (assets/promo/) are described as shapes in small JSON files
// rather than shipped as pictures, and painted into a texture when the feed names them:
//   { "size": 192,                               pixels per side (16 ... 512)
//     "radius": 40,                              corner radius of the tile, pixels
//     "top": "#ffb300", "bottom": "#e65100",     vertical gradient of the tile
//     "shapes": [ {"circle": [x, y, r], "color": "#ffffff"},
//                 {"ring": [x, y, r, width], "color": "#263238"},
//                 {"rect": [x, y, w, h], "color": "#ffffff", "radius": 8} ] }
// Coordinates are fractions of the size (0 ... 1, origin top left); edges are antialiased.
#pragma once

#include <memory>
#include <string>

namespace mb {
class Texture;
}

namespace promoted {

// The painted icon, or null with `error` naming the field at fault.
std::shared_ptr<mb::Texture> PaintIcon(const std::string& description, const std::string& label,
                                       std::string& error);

}  // namespace promoted
