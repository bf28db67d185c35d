#include "ghost/ghost_types.h"

#include <nlohmann/json.hpp>

#include "ghost/best_run.h"
#include "ghost/best_time_label.h"
#include "ghost/ghost_toggle.h"
#include "platform/loop/outcome.h"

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
    out["ghost"] = g;
  });
}
