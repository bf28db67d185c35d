#include "platform/ui/imgui/gui.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <set>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/screen.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/ui_system.h"

namespace mb {

namespace {

// Font sizes in pixels the GUI carries (one atlas); each control picks the largest that fits.
constexpr std::array<float, 4> kFontSizes = {16, 22, 30, 40};
constexpr float kMinDeltaSeconds = 1e-4f;  // ImGui wants a positive frame time

ImVec4 Rgba(float r, float g, float b, float a = 1) { return ImVec4(r, g, b, a); }

// The house look (art direction): dark translucent rounded panels with a light rim, blue
// title, green buttons that darken when pressed, white bold text.
void ApplyStyle() {
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowRounding = 24;
  s.FrameRounding = 10;
  s.WindowBorderSize = 2;
  s.FrameBorderSize = 0;
  s.WindowPadding = ImVec2(12, 12);
  s.FramePadding = ImVec2(10, 6);
  s.WindowTitleAlign = ImVec2(0.5f, 0.5f);
  s.ItemSpacing = ImVec2(8, 8);
  ImVec4* c = s.Colors;
  c[ImGuiCol_WindowBg] = Rgba(0.09f, 0.12f, 0.19f, 1);
  c[ImGuiCol_Border] = Rgba(1, 1, 1, 0.18f);
  c[ImGuiCol_TitleBg] = Rgba(0.15f, 0.42f, 0.8f);
  c[ImGuiCol_TitleBgActive] = Rgba(0.18f, 0.53f, 0.93f);
  c[ImGuiCol_TitleBgCollapsed] = Rgba(0.15f, 0.42f, 0.8f);
  c[ImGuiCol_Text] = Rgba(1, 1, 1);
  c[ImGuiCol_Button] = Rgba(0.22f, 0.76f, 0.34f);
  c[ImGuiCol_ButtonHovered] = Rgba(0.27f, 0.82f, 0.4f);
  c[ImGuiCol_ButtonActive] = Rgba(0.16f, 0.58f, 0.26f);
}

struct GuiState {
  bool contextReady = false;
  bool inPass = false;
  // ImGui's frame of this pass has begun: only once a component draws something, so the GUI's
  // context and font atlas (megabytes) exist only in runs that show a GUI window.
  bool frameStarted = false;
  uint64_t glEpoch = 0;       // the GL context the backend was set up for (0: none)
  void* sdlWindow = nullptr;  // the window the SDL backend was set up for
  std::array<ImFont*, kFontSizes.size()> fonts{};
  std::array<std::string, 1> fontData;  // kept alive for ImGui
  std::vector<GUI::Drawn> drawing, lastFrame;
  std::vector<Rect> covers;  // screen rects (top-left origin) of the last pass's windows/buttons
  std::multiset<std::string> simulated, simulatedThisPass;
  // The window being drawn into.
  int windowId = -1;
  Rect windowRect;
  int overlayControls = 0;
  int controlIndex = 0;
};

GuiState& G() {
  static GuiState s;
  return s;
}

ImFont* FontFitting(float height) {
  GuiState& g = G();
  ImFont* best = g.fonts[0];
  for (size_t i = 0; i < kFontSizes.size(); ++i) {
    if (g.fonts[i] && kFontSizes[i] <= height) best = g.fonts[i];
  }
  return best;
}

void EnsureContext() {
  GuiState& g = G();
  if (g.contextReady) return;
  g.contextReady = true;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the GUI is stored between runs
  io.LogFilename = nullptr;
  std::string dir = Settings::Text(kFontDirSetting);
  auto data = Paths::ReadText(dir + "/DejaVuSans-Bold.ttf");
  if (data) {
    g.fontData[0] = std::move(*data);
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    for (size_t i = 0; i < kFontSizes.size(); ++i) {
      g.fonts[i] = io.Fonts->AddFontFromMemoryTTF(g.fontData[0].data(), int(g.fontData[0].size()),
                                                  kFontSizes[i], &cfg);
    }
  } else {
    Log::Error("GUI font " + dir + "/DejaVuSans-Bold.ttf cannot be read; using ImGui's own");
    for (size_t i = 0; i < kFontSizes.size(); ++i) g.fonts[i] = io.Fonts->AddFontDefault();
  }
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas (headless needs it too)
  ApplyStyle();
  // Presses on the GUI stop at the GUI.
  detail::UICore::Get().guiCoversPoint = [](const Vector2& p) {
    Vector2 top(p.x, float(Screen::height()) - p.y);
    for (const Rect& r : G().covers) {
      if (r.Contains(top)) return true;
    }
    return false;
  };
}

// Sets the backends up for the current GL context and window, once per context.
void EnsureBackends() {
  GuiState& g = G();
  void* ctx = SDL_GL_GetCurrentContext();
  const uint64_t epoch = detail::UIRenderer::Get().ContextEpoch();
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ImGuiIO& io = ImGui::GetIO();
  if (epoch != g.glEpoch) {
    // The old context's objects went with it (calling into GL for them could touch the new
    // context's objects): forget the backend's data and set it up afresh.
    io.BackendRendererUserData = nullptr;
    io.BackendRendererName = nullptr;
    g.glEpoch = epoch;
    if (epoch)
      ImGui_ImplOpenGL3_Init(epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es");
  }
  if (window != g.sdlWindow || (epoch != 0 && io.BackendPlatformUserData == nullptr)) {
    io.BackendPlatformUserData = nullptr;
    io.BackendPlatformName = nullptr;
    g.sdlWindow = window;
    if (window) ImGui_ImplSDL2_InitForOpenGL(window, ctx);
  }
}

// The pointer as ImGui sees it: the first finger, else the mouse (top-left origin).
void FeedPointer() {
  ImGuiIO& io = ImGui::GetIO();
  const float h = float(Screen::height());
  const auto& touches = Input::touches();
  if (!touches.empty()) {
    const Touch& t = touches.front();
    io.MousePos = ImVec2(t.position.x, h - t.position.y);
    io.MouseDown[0] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    return;
  }
  if (Input::mousePresent()) {
    Vector3 m = Input::mousePosition();
    io.MousePos = ImVec2(m.x, h - m.y);
    io.MouseDown[0] = !Input::MouseAsTouch() && Input::GetMouseButton(0);
  } else {
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = false;
  }
}

// The ImGui frame of the current pass, begun by its first GUI call.
void StartFrame() {
  GuiState& g = G();
  if (g.frameStarted) return;
  g.frameStarted = true;
  EnsureContext();
  EnsureBackends();
  ImGuiIO& io = ImGui::GetIO();
  if (g.glEpoch) ImGui_ImplOpenGL3_NewFrame();
  if (g.sdlWindow) ImGui_ImplSDL2_NewFrame();
  // Our own frame facts over the SDL backend's: pixels (not points), game clock, Input.
  io.DisplaySize = ImVec2(float(Screen::width()), float(Screen::height()));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = std::max(Time::unscaledDeltaTime(), kMinDeltaSeconds);
  FeedPointer();
  ImGui::NewFrame();
}

class GuiSystem final : public EngineSystem {
 public:
  void BeginGUI() override {
    GuiState& g = G();
    g.inPass = true;
    g.frameStarted = false;
    g.drawing.clear();
    g.simulatedThisPass = g.simulated;
    g.simulated.clear();
    g.windowId = -1;
    g.controlIndex = 0;
  }

  void EndGUI() override {
    GuiState& g = G();
    if (!g.inPass) return;
    g.inPass = false;
    if (g.frameStarted) ImGui::Render();
    if (g.frameStarted && g.glEpoch && detail::UIRenderer::Get().ContextEpoch() == g.glEpoch) {
      GLboolean srgb = GL_FALSE;
      if (epoxy_is_desktop_gl()) {
        srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_FRAMEBUFFER_SRGB);
      }
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    }
    for (const std::string& label : g.simulatedThisPass) {
      Log::Warn("GUI::SimulateClick('" + label + "'): no GUI button with that label was drawn");
    }
    g.simulatedThisPass.clear();
    g.lastFrame = g.drawing;
    g.covers.clear();
    for (const GUI::Drawn& d : g.lastFrame) {
      if (d.kind == GUI::Drawn::Kind::Window ||
          (d.kind == GUI::Drawn::Kind::Button && d.windowId < 0)) {
        g.covers.push_back(d.rect);
      }
    }
  }

  void OnSceneUnloaded() override { G().simulated.clear(); }
};

bool CheckPass(const char* what) {
  if (G().inPass) {
    StartFrame();
    return true;
  }
  Log::Error(std::string("GUI::") + what + " called outside OnGUI");
  return false;
}

// Controls outside any window live in one transparent full-screen host window.
struct OverlayScope {
  bool own = false;
  OverlayScope() {
    if (G().windowId >= 0) return;
    own = true;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(Screen::width()), float(Screen::height())));
    ImGui::Begin("##mb_gui_overlay", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove);
  }
  ~OverlayScope() {
    if (own) ImGui::End();
  }
};

Rect ToScreen(const Rect& local) {
  GuiState& g = G();
  if (g.windowId < 0) return local;
  return {g.windowRect.x + local.x, g.windowRect.y + local.y, local.width, local.height};
}

}  // namespace

void GUI::ModalWindow(int id, const Rect& rect, const std::string& title,
                      const std::function<void(int)>& contents) {
  if (!CheckPass("ModalWindow")) return;
  GuiState& g = G();
  if (g.windowId >= 0) {
    Log::Error("GUI::ModalWindow " + std::to_string(id) + " opened inside window " +
               std::to_string(g.windowId));
    return;
  }
  g.drawing.push_back({Drawn::Kind::Window, id, title, rect});
  ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
  ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
  ImGui::SetNextWindowFocus();  // modal: kept above the other GUI windows
  ImGui::PushFont(g.fonts[2]);
  std::string name = title + "##mb_window_" + std::to_string(id);
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopFont();
  g.windowId = id;
  g.windowRect = rect;
  if (contents) contents(id);
  g.windowId = -1;
  ImGui::End();
}

void GUI::Label(const Rect& rect, const std::string& text) {
  if (!CheckPass("Label")) return;
  GuiState& g = G();
  g.drawing.push_back({Drawn::Kind::Label, g.windowId, text, ToScreen(rect)});
  OverlayScope overlay;
  ImFont* font = FontFitting(std::min(rect.height, kFontSizes[2]));
  ImGui::PushFont(font);
  // Text starts at the top of its rectangle, but never under the window's title bar.
  float top = rect.y;
  if (g.windowId >= 0) top = std::max(top, ImGui::GetFrameHeight() + 4);
  ImGui::SetCursorPos(ImVec2(rect.x, top));
  ImGui::PushTextWrapPos(rect.x + rect.width);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopFont();
}

bool GUI::Button(const Rect& rect, const std::string& label) {
  if (!CheckPass("Button")) return false;
  GuiState& g = G();
  g.drawing.push_back({Drawn::Kind::Button, g.windowId, label, ToScreen(rect)});
  OverlayScope overlay;
  ImGui::PushID(g.controlIndex++);
  ImGui::PushFont(FontFitting(rect.height * 0.8f));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 0));
  ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
  bool clicked = ImGui::Button(label.c_str(), ImVec2(rect.width, rect.height));
  ImGui::PopStyleVar();
  ImGui::PopFont();
  ImGui::PopID();
  if (auto it = g.simulatedThisPass.find(label); it != g.simulatedThisPass.end()) {
    g.simulatedThisPass.erase(it);
    clicked = true;
  }
  return clicked;
}

void GUI::SimulateClick(const std::string& label) { G().simulated.insert(label); }

const std::vector<GUI::Drawn>& GUI::LastFrame() { return G().lastFrame; }

namespace detail {

void ShutdownGUIBackends() {
  GuiState& g = G();
  if (!g.contextReady) return;
  ImGuiIO& io = ImGui::GetIO();
  if (g.glEpoch && io.BackendRendererUserData && UIRenderer::Get().ContextEpoch() == g.glEpoch) {
    ImGui_ImplOpenGL3_Shutdown();
  }
  if (g.sdlWindow && io.BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
  io.BackendRendererUserData = nullptr;
  io.BackendPlatformUserData = nullptr;
  g.glEpoch = 0;
  g.sdlWindow = nullptr;
}

void InitGUI() {
  static GuiSystem system;
  Engine::Get().Install(SystemId::DebugGui, &system);
}

}  // namespace detail
}  // namespace mb
