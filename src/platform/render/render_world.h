// Internal: the live render components, kept in lists as they are enabled and disabled, so the
// renderer never searches the scene.
#pragma once

#include <algorithm>
#include <vector>

namespace mb {
class MeshRenderer;
class Light;
class Camera;
class ParticleSystem;
}  // namespace mb

namespace mb::detail {

struct RenderWorld {
  std::vector<MeshRenderer*> renderers;
  std::vector<Light*> lights;
  std::vector<Camera*> cameras;
  std::vector<ParticleSystem*> particles;

  static RenderWorld& Get() {
    static RenderWorld w;
    return w;
  }
  template <class T>
  static void Add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
  }
};

}  // namespace mb::detail
