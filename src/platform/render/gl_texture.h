// Uploads a CPU-side Texture to GL when it is new or its pixels changed (RGBA8, mipmapped,
// bilinear filtering within the nearest mip level, repeat). Shared by the 3D renderer and the UI so
// a texture is uploaded once. Needs a current GL context.
#pragma once

#include <cstdint>

#include "platform/render/texture.h"

namespace mb {

// The GL texture name (0 for an empty texture).
uint32_t EnsureTextureUploaded(Texture& texture);

}  // namespace mb
