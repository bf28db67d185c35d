/*
 * Owns the ring of mark sections and the mesh drawn from it. AddSkidMark stores sections and
 * raises `updated`; LateUpdate sees the flag, rebuilds the arrays once for however many sections
 * arrived, and uploads them. Awake must run before either, since it sizes the ring and sets the
 * mesh they use.
 */
#include "bike/skidmarks.h"

#include <algorithm>

#include "bike/wheel_skidmarks.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/scene/game_object.h"

using namespace mb;

void Skidmarks::Reflect(Reflector& r) {
  r.Field("maxMarks", &Skidmarks::maxMarks);
  r.Field("markWidth", &Skidmarks::markWidth);
  r.Field("groundOffset", &Skidmarks::groundOffset);
  r.Field("minDistance", &Skidmarks::minDistance);
  r.Field("indexShift", &Skidmarks::indexShift);
}

void Skidmarks::Awake() {
  // A capacity below 1 could hold nothing; one section keeps the ring arithmetic valid.
  skidmarks.assign(size_t(std::max(1, maxMarks)), markSection{});
  // A mesh already on the filter is shared and keeps its settings; otherwise a new one is
  // installed there.
  if (MeshFilter* filter = GetComponent<MeshFilter>()) {
    if (!filter->mesh) {
      filter->mesh = std::make_shared<Mesh>();
      filter->mesh->name = "Skidmarks";
      filter->mesh->dynamic = true;
    }
    mesh_ = filter->mesh;
  } else {
    // Without a filter a mesh is still created, because LateUpdate dereferences `mesh_` unchecked.
    mesh_ = std::make_shared<Mesh>();
    mesh_->dynamic = true;
  }
}

void Skidmarks::Start() {
  // The mesh holds world coordinates.
  if (transform().position() != Vector3(0)) transform().setPosition(Vector3(0));
}

int Skidmarks::AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity,
                           int lastIndex) {
  int n = bike::AddSection(skidmarks, numMarks, pos, normal, intensity, lastIndex, markWidth,
                           groundOffset);
  // A refused section must not use up a number: `numMarks` advances only after a store, so numbers
  // stay consecutive and map to successive slots.
  if (n == -1) return -1;
  updated = true;
  ++numMarks;
  return n;
}

void Skidmarks::LateUpdate() {
  if (!skidmake) {
    // Once, in the first frame: every wheel collider then in the scene gets an emitter.
    for (WheelCollider* wheel : GameObject::FindObjectsOfType<WheelCollider>()) {
      GameObject& owner = wheel->gameObject();
      // A wheel that already carries an emitter keeps it and gets no second one, which would lay
      // its marks twice.
      if (!owner.GetComponent<WheelSkidmarks>()) owner.AddComponent<WheelSkidmarks>();
    }
    skidmake = true;
  }
  // Frames without new sections skip the rebuild, whose cost grows with the number of stored
  // sections.
  if (!updated) return;
  updated = false;
  bike::BuildSkidmarkMesh(skidmarks, numMarks, build_);
  Mesh& m = *mesh_;
  m.Clear();
  m.SetVertices(build_.positions);
  m.SetNormals(build_.normals);
  m.SetTangents(build_.tangents);
  m.SetTriangles(build_.triangles);
  m.SetColors(build_.colors);
  m.SetUV(build_.uv);
}
