// Draws the mesh of the MeshFilter on the same object with a material, lit by the scene's sun
// and point lights, casting and receiving shadows. Objects that share a mesh and a material
// kind (texture, shading, render mode) are drawn together in one instanced call.
#pragma once

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace mb {

class MeshRenderer : public Component {
  MB_COMPONENT(MeshRenderer)
 public:
  static constexpr int kAwakeOrder = -100;
  static void Reflect(Reflector& r);
  ~MeshRenderer() override;

  Material material;
  bool castShadows = true;  // planes never cast (nothing lies under a floor)
  bool receiveShadows = true;

  // The mesh drawn (from the MeshFilter), or null.
  Mesh* mesh() const;
  // World-space box around the drawn mesh; empty (zero extents at the object) without a mesh.
  Bounds worldBounds() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace mb
