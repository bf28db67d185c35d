#include "ghost/ghost_types.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ghost/best_run.h"
#include "ghost/best_time_label.h"
#include "ghost/ghost_toggle.h"
#include "platform/loop/outcome.h"
#include "platform/scene/game_object.h"

const mb::SettingDecl kGhostSetting{"Ghost", mb::SettingKind::Bool, "true"};
const mb::SettingDecl kGhostFileSetting{"GhostFile", mb::SettingKind::Text, ""};

const std::vector<mb::SettingDecl>& GhostSettings() {
  static const std::vector<mb::SettingDecl> settings = {kGhostSetting, kGhostFileSetting};
  return settings;
}

void RegisterGhostTypes() {
  BestRun::StaticType();
  BestTimeLabel::StaticType();
  GhostToggle::StaticType();
  mb::Outcome::AddProvider("ghost", [](nlohmann::json& out) {
    BestRun* run = BestRun::Current();
    if (!run) return;
    nlohmann::json g;
    const auto& raced = run->ghostRun();
    g["time"] = raced ? nlohmann::json(raced->finishSeconds) : nlohmann::json(nullptr);
    g["beaten"] = run->finished() && raced && run->recorded().finishSeconds < raced->finishSeconds;
    g["run"] =
        run->finished() ? nlohmann::json(run->recorded().finishSeconds) : nlohmann::json(nullptr);
    g["newBest"] = run->newBest();
    g["shown"] = run->ghostObject() != nullptr && run->ghostObject()->activeSelf();
    // How far the drawn ghost is from the bike now (metres, degrees): racing a ride's own best
    // run, it rides inside the bike.
    if (const mb::GameObject* ghost = run->ghostObject(); ghost && run->bikeTransform()) {
      const mb::Transform& a = ghost->transform();
      const mb::Transform& b = *run->bikeTransform();
      // The angle of the rotation between them, exact for small angles (an acos of the dot is
      // not).
      const mb::Quaternion d = glm::inverse(a.rotation()) * b.rotation();
      const float turn = 2.0f * std::atan2(glm::length(mb::Vector3(d.x, d.y, d.z)), std::fabs(d.w));
      g["offset"] = {{"metres", glm::length(a.position() - b.position())},
                     {"degrees", turn * mb::math::kRad2Deg}};
    }
    out["ghost"] = g;
  });
}
