// What objects, components and scene files need from the engine loop, behind two small
// interfaces: delayed calls, routines and later destroys (SceneScheduler) and templates by path
// (TemplateResolver). The loop implements both and the engine installs them when it starts
// (the loop's engine.cpp), so this layer never includes the loop's headers.
//
// Until they are installed, starting a delayed call, a routine or a later destroy logs an error
// and does nothing, stopping one does nothing, and a template reference fails to resolve.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mb {

class Component;
class GameObject;
class Routine;
using RoutineId = uint64_t;

class SceneScheduler {
 public:
  virtual ~SceneScheduler() = default;
  // Calls `method` (a reflected method name) after `delaySeconds` of game time, then every
  // `repeatSeconds` (< 0: once).
  virtual void AddInvoke(Component& c, std::string_view method, float delaySeconds,
                         float repeatSeconds) = 0;
  // method null: every delayed call of the component.
  virtual void CancelInvokes(const Component& c, const std::string* method) = 0;
  // method empty: any delayed call of the component.
  virtual bool IsInvoking(const Component& c, std::string_view method) const = 0;
  // Destroys after `delaySeconds` (> 0) of game time.
  virtual void DestroyLater(GameObject* o, float delaySeconds) = 0;
  virtual void DestroyLater(Component* c, float delaySeconds) = 0;
  // Runs `routine` up to its first wait; 0 when it did not start or finished at once.
  virtual RoutineId Start(Component& owner, Routine&& routine) = 0;
  virtual void Stop(RoutineId id) = 0;
  virtual void StopAll(const Component& owner) = 0;
};

class TemplateResolver {
 public:
  virtual ~TemplateResolver() = default;
  // The template at `path`, or null with `error` set.
  virtual GameObject* LoadTemplate(std::string_view path, std::string& error) = 0;
};

namespace detail {
// Installed by the engine; the services outlive every scene object. Null uninstalls.
void InstallSceneScheduler(SceneScheduler* scheduler);
void InstallTemplateResolver(TemplateResolver* resolver);
SceneScheduler& InstalledScheduler();
TemplateResolver& InstalledTemplateResolver();
}  // namespace detail

}  // namespace mb
