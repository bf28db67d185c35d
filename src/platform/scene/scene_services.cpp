/*
 * Keeps one global pointer to the scheduler and one to the template resolver, which callers reach
 * through the two getters. Both start at fallback objects that log or report an error, and
 * installing null goes back to them, so the getters have an object to return at every point. The
 * pointers do not own what they point to: an installed service must outlive its use here or be
 * uninstalled first.
 */
#include "platform/scene/scene_services.h"

#include "platform/core/log.h"
#include "platform/scene/component.h"

namespace mb::detail {
namespace {

// Stands in before the engine starts: what would schedule work says why nothing happens.
class NoScheduler final : public SceneScheduler {
 public:
  void AddInvoke(Component& c, std::string_view method, float, float) override {
    Missing("Invoke of '" + std::string(method) + "' on '" + c.name() + "'");
  }
  void CancelInvokes(const Component&, const std::string*) override {}
  bool IsInvoking(const Component&, std::string_view) const override { return false; }
  void DestroyLater(GameObject*, float) override { Missing("a delayed Destroy"); }
  void DestroyLater(Component*, float) override { Missing("a delayed Destroy"); }
  RoutineId Start(Component& owner, Routine&&) override {
    // The routine is not taken: the caller's Routine destroys the coroutine.
    Missing("StartCoroutine on '" + owner.name() + "'");
    return 0;
  }
  void Stop(RoutineId) override {}
  void StopAll(const Component&) override {}

 private:
  static void Missing(const std::string& what) {
    Log::Error(what + ": the engine has not started, nothing is scheduled");
  }
};

class NoTemplates final : public TemplateResolver {
 public:
  GameObject* LoadTemplate(std::string_view path, std::string& error) override {
    error = "no template '" + std::string(path) + "': the engine has not started";
    return nullptr;
  }
};

// The fallbacks are static objects whose addresses are known before any code runs, so the two
// pointers below are valid even for a call made during static initialization.
NoScheduler noScheduler;
NoTemplates noTemplates;
SceneScheduler* scheduler = &noScheduler;
TemplateResolver* resolver = &noTemplates;

}  // namespace

void InstallSceneScheduler(SceneScheduler* s) { scheduler = s ? s : &noScheduler; }
void InstallTemplateResolver(TemplateResolver* r) { resolver = r ? r : &noTemplates; }
SceneScheduler& InstalledScheduler() { return *scheduler; }
TemplateResolver& InstalledTemplateResolver() { return *resolver; }

}  // namespace mb::detail
