/*
 * Builds scene-file elements as JSON: At and Stretch work out the anchors, pivot and size, and
 * Node writes the object.
 */
#include "platform/ui/ui_json.h"

namespace mb::ui::json {

Json Node(const std::string& name, Json anchorMin, Json anchorMax, Json pivot, Json pos, Json size,
          Json components, Json children) {
  Json rt = {{"type", "RectTransform"}, {"anchorMin", anchorMin},  {"anchorMax", anchorMax},
             {"pivot", pivot},          {"anchoredPosition", pos}, {"sizeDelta", size}};
  // Changes this function's own copy. `components` must be an array, as inserting at a position
  // throws for other kinds.
  components.insert(components.begin(), rt);
  Json o = {{"name", name}, {"components", components}};
  if (!children.empty()) o["children"] = children;
  return o;
}

Json At(const std::string& name, float ax, float ay, float x, float y, float w, float h,
        Json components, Json children) {
  return Node(name, V2(ax, ay), V2(ax, ay), V2(ax, ay), V2(x, y), V2(w, h), components, children);
}

Json Stretch(const std::string& name, float inset, Json components, Json children) {
  // With the anchors at opposite corners the size is relative to the parent's: an inset of 10
  // gives -20, which is 10 off each edge.
  return Node(name, V2(0, 0), V2(1, 1), V2(0.5f, 0.5f), V2(0, 0), V2(-2 * inset, -2 * inset),
              components, children);
}

}  // namespace mb::ui::json
