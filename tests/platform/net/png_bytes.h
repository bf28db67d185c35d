// PNG bytes made in memory with stb_image_write (Debian's libstb carries its implementation).
#pragma once

#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mb::test {

inline std::string PngBytes(int width, int height, uint8_t r = 200, uint8_t g = 40,
                            uint8_t b = 40) {
  // Four bytes per pixel, so 2 x 3 pixels take 24. Casting first keeps the product in size_t
  // instead of int.
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = 255;
  }
  std::string out;
  // Appending keeps the output whole however many pieces the writer delivers; the last argument is
  // the row stride in bytes.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
      },
      &out, width, height, 4, px.data(), width * 4);
  return out;
}

}  // namespace mb::test
