// Internal: draws the UI's vertex stream with GL (the subset of OpenGL 3.3 core that OpenGL ES
// 3.0 shares): one shader for every shape kind, the batch's texture (the UI atlas or a raw
// image) on unit 0, premultiplied alpha over whatever the 3D renderer left in the framebuffer.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/ui/ui_mesh.h"

namespace mb::detail {

class UIRenderer {
 public:
  static UIRenderer& Get();
  // True when a GL context is current on this thread.
  static bool HasContext();
  // Changes whenever the current GL context is not the one of the last call (a new window can
  // reuse the old context's address, so a probe object tells them apart); 0 without one.
  uint64_t ContextEpoch();
  // Draws the mesh over the current framebuffer (viewport = the screen). Returns the number of
  // draw calls, 0 without a context.
  int Draw(const UIMesh& mesh, int screenWidth, int screenHeight);
  // Deletes the GL objects (the context they were made in must be current).
  void DeleteObjects();

 private:
  bool EnsureObjects();
  void Release();
  uint32_t TextureFor(const UIMesh& mesh, const Texture* t);
  void UploadAtlas();

  uint64_t epoch_ = 0, objectsEpoch_ = 0;  // current context; the one the objects belong to
  void* probeContext_ = nullptr;
  uint32_t probe_ = 0;
  uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
  int uScreen_ = -1, uAtlasScaleV_ = -1;
  uint32_t atlasGeneration_ = 0;
  // Rows the atlas texture has: a power of two from kFirstAtlasRows up, at least the used ones.
  static constexpr int kFirstAtlasRows = 256;
  int atlasRows_ = 0;
  struct Cached {
    std::weak_ptr<const Texture> texture;
    uint32_t handle = 0;
    uint32_t version = 0;
  };
  std::unordered_map<const Texture*, Cached> textures_;
};

}  // namespace mb::detail
