// An RGBA8 image in memory, uploaded to the GPU on first use by the renderer. Made from pixels
// (procedural sprites, decoded downloads) without a GL context, so headless runs and tests can
// hold textures too.
#pragma once

#include <cstdint>
#include <functional>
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
  // Made again from the texture's source when an upload released them.
  const std::vector<uint8_t>& pixels() const;
  // Bumped on every pixel change so the renderer re-uploads.
  uint32_t version() const { return version_; }
  void SetPixels(std::vector<uint8_t> rgba);
  // How to make the pixels again (a built-in pattern, the bytes of a download): the renderers
  // then drop the CPU copy once it is uploaded. Pixels set by SetPixels have no source.
  void SetSource(std::function<std::vector<uint8_t>()> remake);
  // Called after an upload: frees the CPU copy when it can be made again.
  // (The CPU copy is then only a cache, so a const texture may drop it.)
  void ReleasePixels() const;
  std::string name;

  // Renderer use: the GL object, 0 until uploaded.
  uint32_t glHandle = 0;
  uint32_t uploadedVersion = 0;

 private:
  int width_ = 0, height_ = 0;
  mutable std::vector<uint8_t> pixels_;
  std::function<std::vector<uint8_t>()> remake_;
  uint32_t version_ = 1;
};

}  // namespace mb
