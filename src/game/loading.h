// Loading: the loading overlay. Menus instantiate its template after setting
// Constants::scenetoload; before its first frame it starts an asynchronous load of that build
// index (replacing the current scene) and every frame shows the progress as a bar and a
// percentage. It belongs to the scene being left and goes with it.
#pragma once

#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace mb {
class Image;
class Text;
class SceneLoadOperation;
class Routine;
}  // namespace mb

class Loading : public mb::Component {
  MB_COMPONENT(Loading)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Transform> loadingIconCircle;  // the spinner; animated by the template itself
  mb::Ref<mb::Image> loadingBar;             // fill amount = progress 0 ... 1
  mb::Ref<mb::Text> loadingProgress;         // "0%" ... "100%"

  void Start() override;
  void Update() override;

  // `fraction` (0 ... 1) as a whole percentage with group separators: 0.5 -> "50%".
  static std::string FormatPercent(float fraction);
  const mb::SceneLoadOperation* operation() const { return async.get(); }

 private:
  mb::Routine LoadScene();

  std::shared_ptr<mb::SceneLoadOperation> async;
};
