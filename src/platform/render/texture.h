// An RGBA8 image in memory, uploaded to the GPU on first use by the renderer. Made from pixels
// (procedural sprites, decoded downloads) without a GL context, so headless runs and tests can
// hold textures too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mb {

class Texture {
 public:
  // `rgba` holds width * height * 4 bytes, rows from the top.
  static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);
  // Decodes PNG/JPEG bytes (stb_image); null with `error` set when they are not an image.
  static std::shared_ptr<Texture> Decode(const std::vector<uint8_t>& bytes, std::string& error);
  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Bumped on every pixel change so the renderer re-uploads.
  uint32_t version() const { return version_; }
  void SetPixels(std::vector<uint8_t> rgba);
  std::string name;

  // Renderer use: the GL object, 0 until uploaded.
  uint32_t glHandle = 0;
  uint32_t uploadedVersion = 0;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint32_t version_ = 1;
};

}  // namespace mb
