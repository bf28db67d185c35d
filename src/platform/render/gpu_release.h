// Internal: GL objects of CPU-side assets (meshes, textures) are freed through the renderer, which
// deletes them at its next frame while a context lives, and forgets them once it is gone.
#pragma once

#include <cstdint>

namespace mb::detail {

void ReleaseGpuMesh(uint32_t vao, uint32_t vbo, uint32_t ibo);
void ReleaseGpuTexture(uint32_t texture);

}  // namespace mb::detail
