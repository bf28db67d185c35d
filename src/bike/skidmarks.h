// Skidmarks: the scene's one store of tyre marks. A fixed-size ring buffer of mark sections and
// one dynamic mesh in world coordinates, rebuilt after the frame's updates whenever sections
// were added. In its first frame it attaches a WheelSkidmarks emitter to every active wheel
// collider of the scene (wheels made later get none).
//
// The mesh carries each section's opacity in the alpha of its vertex colours; the scene gives
// the object a MeshRenderer whose material is transparent (vertex alpha fades the marks).
#pragma once

#include <memory>
#include <vector>

#include "bike/skidmark_buffer.h"
#include "platform/scene/component.h"

namespace mb {
class Mesh;
}

class Skidmarks : public mb::Component {
  MB_COMPONENT(Skidmarks)
 public:
  static void Reflect(mb::Reflector& r);

  int maxMarks = 1024;         // ring capacity, sections
  float markWidth = 0.275f;    // world units
  float groundOffset = 0.02f;  // world units along the ground normal
  float minDistance = 0.1f;    // not used
  int indexShift = 0;          // not used
  int numMarks = 0;            // sections ever added; number n lives in slot n mod maxMarks

 private:
  std::vector<markSection> skidmarks;
  bool updated = false;
  bool skidmake = false;

 public:
  // Stores a section and returns its number (pass it as lastIndex of the strip's next
  // section), or -1 without storing anything when intensity is negative. lastIndex -1 starts a
  // new strip.
  int AddSkidMark(const mb::Vector3& pos, const mb::Vector3& normal, float intensity,
                  int lastIndex);

  const std::vector<markSection>& sections() const { return skidmarks; }
  // The mesh drawn (world coordinates).
  mb::Mesh* mesh() const { return mesh_.get(); }

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  std::shared_ptr<mb::Mesh> mesh_;
  SkidmarkMesh build_;  // arrays reused between rebuilds
};
