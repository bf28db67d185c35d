// Scene and template files (JSON).
//
// A template file is one object; a scene file is {"objects": [object, ...]}. An object:
//   { "name": "PoliceBike", "tag": "Player", "layer": "Bike", "active": true,
//     "position": [0, 0.5, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],      (local; Euler
//     degrees) "components": [ { "type": "RigidBody", "enabled": true, "mass": 250 }, ... ],
//     "children": [ ... ],
//     "template": "bikes/bike_base" }
// "template" bases the object on a template file (assets/templates/<path>.json): its components
// and children come from there, and this object's values override them (a component entry of a
// type the template has reads its fields onto the template's component; a child with a
// template child's name overrides that child).
// Field values {"ref": "a/b"} point at an object by path inside the same file: from the root
// object in a template file, from the top-level objects in a scene file. {"template": "path"}
// names a template asset.
//
// A file that fails to parse, names an unknown type or field, or a reference that does not
// resolve, is rejected whole with its path, the JSON pointer of the fault and what was expected.
// So is a transform past its bounds (position ±100,000 units, scale ±1,000 and not 0, rotation
// ±36,000 degrees), and a load whose template expansion nests deeper than 256 levels or makes
// more than 100,000 objects (the error names the file that went past).
#pragma once

#include <string>
#include <vector>

#include "platform/scene/reflection.h"

namespace mb {

class GameObject;

class SceneFile {
 public:
  // Parses JSON text; the error names the label and the byte position.
  [[nodiscard]] static bool Parse(const std::string& text, const std::string& label, Json& out,
                                  std::string& error);
  // Builds the objects of a scene document as asset trees (not in the scene yet).
  [[nodiscard]] static bool BuildScene(const Json& doc, const std::string& label,
                                       std::vector<GameObject*>& roots, std::string& error);
  // Builds a template document (one object) as an asset tree; null on a fault.
  [[nodiscard]] static GameObject* BuildTemplate(const Json& doc, const std::string& label,
                                                 std::string& error);
  // Puts built trees into the scene and wakes them, in file order.
  static void Commit(const std::vector<GameObject*>& roots);
  // Read, build and commit a scene file into the current scene at once (tests, tools).
  [[nodiscard]] static bool LoadIntoScene(const std::string& path, std::string& error);
  [[nodiscard]] static bool LoadIntoSceneFromText(const std::string& text, const std::string& label,
                                                  std::string& error);
  // Frees trees that were built but not committed.
  static void Discard(const std::vector<GameObject*>& roots);
};

}  // namespace mb
