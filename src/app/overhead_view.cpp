#include "app/overhead_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "bike/bike_camera.h"
#include "game/game_manager.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace mb {

namespace {

// What the course is made of: the surfaces a bike rides on and everything the outcome rules
// react to. The ground around it (grass slabs, scenery) is left out so the course fills the
// picture.
constexpr std::array<std::string_view, 8> kCourseTags{"street",     "dirt",       "sand",   "coin",
                                                      "Checkpoint", "ParkingLot", "Hurdle", "Sea"};

constexpr float kMarginShare = 0.06f;  // air around the course, share of its size
constexpr float kClearanceUnits = 20;  // world units above the course's highest point

bool IsCourse(const GameObject& o) {
  if (o.name() == "StartingPoint") return true;
  return std::find(kCourseTags.begin(), kCourseTags.end(), o.tag()) != kCourseTags.end();
}

}  // namespace

bool UseOverheadView(std::string& error) {
  GameObject* cam = GameObject::FindWithTag("MainCamera");
  Camera* camera = cam ? cam->GetComponent<Camera>() : nullptr;
  if (!camera) {
    error = "--overhead: the scene has no camera tagged \"MainCamera\"";
    return false;
  }
  GameObject* controller = GameObject::FindWithTag("GameManager");
  GameManager* manager = controller ? controller->GetComponent<GameManager>() : nullptr;
  GameObject* level = manager ? manager->level() : nullptr;
  if (!level) {
    error = "--overhead: no level was built (start one with --level or --bonus-level)";
    return false;
  }

  Vector3 lo(1e9f), hi(-1e9f);
  int parts = 0;
  std::function<void(const Transform&)> visit = [&](const Transform& t) {
    const GameObject& o = t.gameObject();
    if (o.activeInHierarchy() && IsCourse(o)) {
      Bounds b{t.position(), Vector3(0)};
      if (const MeshRenderer* r = o.GetComponent<MeshRenderer>()) b = r->worldBounds();
      lo = glm::min(lo, b.min());
      hi = glm::max(hi, b.max());
      ++parts;
    }
    for (const Transform* child : t.children()) visit(*child);
  };
  visit(level->transform());
  if (parts == 0) {
    error = "--overhead: the level has no course to frame";
    return false;
  }

  // Straight down, +z up the picture and +x to the right: the height at which the vertical and
  // the horizontal field of view both take in the course with a margin.
  const Vector3 size = (hi - lo) * (1 + 2 * kMarginShare);
  const float halfTan = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
  const float fitHeight =
      std::max(size.z / (2 * halfTan), size.x / (2 * halfTan * camera->aspect()));
  const float height = hi.y + kClearanceUnits + fitHeight;
  const Vector3 centre = (lo + hi) * 0.5f;
  if (BikeCamera* chase = cam->GetComponent<BikeCamera>()) chase->setEnabled(false);
  cam->transform().SetPositionAndRotation(Vector3(centre.x, height, centre.z),
                                          math::Euler(90, 0, 0));
  camera->farClipPlane = std::max(camera->farClipPlane, height - lo.y + 50);
  // A near plane just above the course keeps the depth buffer's precision for it: from
  // hundreds of units up, a road slab 0.03 above the ground would otherwise fight with it.
  camera->nearClipPlane = std::max(camera->nearClipPlane, 0.5f * (height - hi.y));
  Environment& env = RenderSettings::current();
  env.fog = false;
  env.shadowDistance = std::max(env.shadowDistance, height + 0.5f * std::max(size.x, size.z));
  if (GameObject* hud = GameObject::FindWithTag("HudMenu")) hud->SetActive(false);
  return true;
}

}  // namespace mb
