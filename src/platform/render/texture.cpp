/*
 * Keeps an RGBA8 image in CPU memory and controls when its pixels exist. Decode goes through
 * FromPixels, then installs a closure that can decode again; after ReleasePixels empties the
 * buffer, the next pixels() call refills it from that closure. SetPixels drops the closure, so
 * ReleasePixels then leaves the buffer alone.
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
  // A short buffer is padded with zeros and a long one cut, so readers can count on width * height
  // * 4 bytes.
  t->pixels_.resize(size_t(width) * size_t(height) * 4);
  return t;
}

std::shared_ptr<Texture> Texture::Decode(const std::vector<uint8_t>& bytes, std::string& error) {
  int w = 0, h = 0, n = 0;
  if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) {
    error = "empty image data";
    return nullptr;
  }
  // The last argument forces four channels, whatever n reports for the file.
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!data) {
    error = std::string("not an image: ") + stbi_failure_reason();
    return nullptr;
  }
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  std::memcpy(px.data(), data, px.size());
  stbi_image_free(data);
  auto t = FromPixels(w, h, std::move(px));
  // The encoded bytes are a fraction of the pixels: kept to decode again after an upload.
  t->SetSource([bytes, w, h] {
    int w2 = 0, h2 = 0, n = 0;
    unsigned char* again = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w2, &h2, &n, 4);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0);
    // If the second decode fails or differs in size, out keeps its zeros: the right length, but
    // transparent black.
    if (again && w2 == w && h2 == h) std::memcpy(out.data(), again, out.size());
    stbi_image_free(again);
    return out;
  });
  return t;
}

Texture::~Texture() {
  if (glHandle) detail::ReleaseGpuTexture(glHandle);
}

const std::vector<uint8_t>& Texture::pixels() const {
  if (pixels_.empty() && remake_) {
    pixels_ = remake_();
    pixels_.resize(size_t(width_) * size_t(height_) * 4);
  }
  return pixels_;
}

void Texture::SetSource(std::function<std::vector<uint8_t>()> remake) {
  remake_ = std::move(remake);
}

void Texture::ReleasePixels() const {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  if (remake_) std::vector<uint8_t>().swap(pixels_);
}

void Texture::SetPixels(std::vector<uint8_t> rgba) {
  remake_ = nullptr;  // these pixels have no source to make them again
  pixels_ = std::move(rgba);
  pixels_.resize(size_t(width_) * size_t(height_) * 4);
  ++version_;
}

}  // namespace mb
