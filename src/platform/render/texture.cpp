/*
 * Holds RGBA8 images in memory and keeps each buffer at width * height * 4 bytes, whether the
 * pixels come from a caller or from Decode.
 */
#include "platform/render/texture.h"

#include <cstring>

// Debian's libstb carries the implementations: never define *_IMPLEMENTATION here.
#include <stb_image.h>

#include "platform/render/gpu_release.h"

namespace mb {

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
  auto t = std::make_shared<Texture>();
  t->width_ = width;
  t->height_ = height;
  t->pixels_ = std::move(rgba);
  // Cuts a long buffer and pads a short one with zeros, so readers can index by width and height.
  t->pixels_.resize(size_t(width) * size_t(height) * 4);
  return t;
}

std::shared_ptr<Texture> Texture::Decode(const std::vector<uint8_t>& bytes, std::string& error) {
  int w = 0, h = 0, n = 0;
  if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) {
    error = "empty image data";
    return nullptr;
  }
  // Asks for 4 channels whatever the file holds; n only receives the file's own channel count and
  // must not size the copy.
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!data) {
    error = std::string("not an image: ") + stbi_failure_reason();
    return nullptr;
  }
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  std::memcpy(px.data(), data, px.size());
  stbi_image_free(data);
  return FromPixels(w, h, std::move(px));
}

Texture::~Texture() {
  if (glHandle) detail::ReleaseGpuTexture(glHandle);
}

void Texture::SetPixels(std::vector<uint8_t> rgba) {
  pixels_ = std::move(rgba);
  pixels_.resize(size_t(width_) * size_t(height_) * 4);
  ++version_;
}

}  // namespace mb
