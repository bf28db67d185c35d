// Template assets by path: "Message" is assets/templates/Message.json. Loaded once and cached;
// a template is an object tree that never receives callbacks until instantiated.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/scene_services.h"

namespace mb {

class GameObject;

class Resources {
 public:
  // The template at `path`, or null with the error logged.
  static GameObject* Load(std::string_view path);
  // The same, with the error handed back instead of logged.
  static GameObject* LoadTemplate(std::string_view path, std::string& error);
  // Registers a template built elsewhere (tests, generated assets) under `path`; takes ownership.
  static void Add(std::string_view path, GameObject* root);
  // Drops cached templates that nothing in the scene references (directly or through other
  // templates it references). Returns how many were dropped.
  static int UnloadUnused();
  static void Clear();
};

namespace detail {
// Resources as the scene layer's template resolver (installed by the engine).
TemplateResolver& ResourcesResolver();
}  // namespace detail

}  // namespace mb
