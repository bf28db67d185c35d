// Holds the mesh an object draws (MeshRenderer on the same object draws it). In scene files the
// mesh is a primitive description (see primitives.h); game code may assign any Mesh, e.g. a
// dynamic one it rebuilds every frame.
#pragma once

#include <memory>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace mb {

// Meshes in files: {"primitive": "box", ...}; null for none.
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
  static void Read(const Json& j, std::shared_ptr<Mesh>& out, ReadContext& ctx);
  static Json Write(const std::shared_ptr<Mesh>& m);
};

class MeshFilter : public Component {
  MB_COMPONENT(MeshFilter)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);

  std::shared_ptr<Mesh> mesh;
};

}  // namespace mb
