/*
 * Connects the UI to the engine's frame: input is handled in one phase and drawing in another,
 * both working on the shared UICore. Each phase lays the canvases out first, so neither depends on
 * the other having run. Rendering stores its draw count in UICore for DrawCallsLastFrame, while
 * CountDrawCalls works out a fresh count from the current state.
 */
#include "platform/ui/ui_system.h"

#include "platform/core/screen.h"
#include "platform/loop/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/button_shortcuts.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/imgui/gui.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_renderer.h"

namespace mb {

namespace {

class UISystem final : public EngineSystem {
 public:
  void ProcessUIEvents() override {
    detail::UICore& core = detail::UICore::Get();
    // Layout comes first so that pointers are tested against this frame's rectangles.
    core.LayoutAll();
    core.ProcessPointers();
    core.ProcessShortcuts();
  }
  void Render() override {
    detail::UICore& core = detail::UICore::Get();
    // Cleared before the early return, so a headless frame reports 0 rather than an older count.
    core.drawCallsLastFrame = 0;
    if (!detail::UIRenderer::HasContext()) return;  // headless: nothing to draw on
    // Laid out again because event handlers and scripts may have changed the UI since the events
    // phase.
    core.LayoutAll();
    core.BuildMesh(mesh_);
    core.drawCallsLastFrame =
        detail::UIRenderer::Get().Draw(mesh_, Screen::width(), Screen::height());
  }
  void OnSceneUnloaded() override {
    detail::UICore::Get().ForgetPointers();
    detail::UICore::Get().selected = nullptr;
  }

 private:
  detail::UIMesh mesh_;
};

}  // namespace

void RegisterUITypes() {
  Canvas::StaticType();
  RectTransform::StaticType();
  Image::StaticType();
  RawImage::StaticType();
  Text::StaticType();
  Button::StaticType();
  ScrollRect::StaticType();
  CanvasGroup::StaticType();
  RectMask2D::StaticType();
  EventSystem::StaticType();
  ButtonShortcuts::StaticType();
}

const SettingDecl kFontDirSetting{"FontDir", SettingKind::Text, "/usr/share/fonts/truetype/dejavu"};

const std::vector<SettingDecl>& UISettings() {
  static const std::vector<SettingDecl> settings = {kFontDirSetting};
  return settings;
}

void InitUI() {
  // Static because the engine is handed its address; a repeated call installs this same object.
  static UISystem system;
  Engine::Get().Install(SystemId::UI, &system);
  detail::InitGUI();
}

void ShutdownUIGraphics() {
  detail::ShutdownGUIBackends();
  detail::UIRenderer::Get().DeleteObjects();
}

namespace ui {

int DrawCallsLastFrame() { return detail::UICore::Get().drawCallsLastFrame; }

int CountDrawCalls() {
  detail::UICore& core = detail::UICore::Get();
  core.LayoutAll();
  // A local mesh, so counting leaves the one used for rendering and the last frame's count alone.
  detail::UIMesh mesh;
  core.BuildMesh(mesh);
  int calls = 0;
  // Batches without indices are skipped: index counts of 6, 0 and 12 give 2 calls.
  for (const auto& b : mesh.batches()) calls += b.indexCount > 0 ? 1 : 0;
  return calls;
}

}  // namespace ui
}  // namespace mb
