// Builders for UI trees written as scene-file JSON, for screens that code lays out (the ad
// screens, the gallery's sample HUD and menu). Positions and sizes are in canvas units.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace mb::ui::json {

using Json = nlohmann::json;

inline Json V2(float x, float y) { return Json::array({x, y}); }

// An element with its RectTransform: anchors (min = max unless stretched), pivot, anchored
// position and size; `components` follow the RectTransform.
Json Node(const std::string& name, Json anchorMin, Json anchorMax, Json pivot, Json pos, Json size,
          Json components = Json::array(), Json children = Json::array());
// Anchored at one point (ax, ay) of the parent, with its pivot there too.
Json At(const std::string& name, float ax, float ay, float x, float y, float w, float h,
        Json components = Json::array(), Json children = Json::array());
// Fills the parent, `inset` in from every edge.
Json Stretch(const std::string& name, float inset, Json components = Json::array(),
             Json children = Json::array());

}  // namespace mb::ui::json
