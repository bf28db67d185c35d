// Renders the gallery scenes offscreen and writes PNG screenshots, to look at the game's look
// without a display: render_gallery OUT_DIR [WIDTH HEIGHT] [SECONDS] [SETTING=VALUE ...]. The
// sample HUD is drawn over the scene.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/app/window.h"
#include "platform/core/debug_draw.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_system.h"
#include "sample_screens.h"
#include "toy_city.h"

int main(int argc, char** argv) {
  // NAME=VALUE arguments set settings (e.g. MSAA=0 ShadowMapSize=1024) and are not positional.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    size_t eq = a.find('=');
    if (i > 0 && eq != std::string::npos && eq > 0) {
      mb::Settings::Set(a.substr(0, eq), a.substr(eq + 1));
    } else {
      args.push_back(argv[i]);
    }
  }
  argc = int(args.size());
  argv = args.data();
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: render_gallery OUT_DIR [WIDTH HEIGHT] [SECONDS] [SETTING=VALUE ...]\n");
    return 2;
  }
  const std::string out = argv[1];
  mb::WindowOptions o;
  o.offscreen = true;
  o.vsync = false;
  o.width = argc > 3 ? std::atoi(argv[2]) : 1920;
  o.height = argc > 3 ? std::atoi(argv[3]) : 1080;
  const float seconds = argc > 4 ? float(std::atof(argv[4])) : 1.0f;
  std::string error;
  if (!mb::Window::Open(o, error)) {
    std::fprintf(stderr, "render_gallery: %s\n", error.c_str());
    return 1;
  }
  if (!mb::InitRenderer()) return 1;
  if (!mb::Paths::MakeDirs(out)) {
    std::fprintf(stderr, "render_gallery: cannot make %s\n", out.c_str());
    return 1;
  }
  mb::gallery::BuildToyCity();
  // GalleryView=sea looks over the beach at the water, GalleryView=sun into the sun, instead of
  // down the street.
  const std::string view = mb::Settings::Get("GalleryView", "street");
  if (view == "sea") {
    if (mb::GameObject* cam = mb::GameObject::FindWithTag("MainCamera")) {
      cam->transform().setPosition({-20, 5, 62});
      cam->transform().setRotation(mb::math::Euler(12, -40, 0));
    }
  } else if (view == "sun") {
    if (mb::GameObject* cam = mb::GameObject::FindWithTag("MainCamera")) {
      cam->transform().setPosition({0, 3, 60});
      cam->transform().setRotation(mb::math::Euler(-22, 145, 0));
    }
  }
  // The HUD over the 3D view, as in a level.
  mb::RegisterUITypes();
  mb::InitUI();
  mb::gallery::BuildSampleHud();
  const int frames = int(seconds * 30);
  for (int i = 0; i < frames; ++i) {
    mb::Window::PumpEvents();
    mb::Engine::Get().Tick(1.0f / 30);
    if (i + 1 < frames) mb::Window::Swap();
  }
  std::string name = out + "/toy_city_" + view + "_" + std::to_string(o.width) + "x" +
                     std::to_string(o.height) + ".png";
  if (!mb::Window::SaveScreenshot(name, error)) {
    std::fprintf(stderr, "render_gallery: %s\n", error.c_str());
    return 1;
  }
  const mb::RenderStats& s = mb::Renderer::stats();
  std::printf("%s: %d draw calls (%d shadow), %d instances, %d culled, %d particles\n",
              name.c_str(), s.drawCalls, s.shadowDrawCalls, s.instances, s.culled, s.particles);
  mb::ShutdownRenderer();
  mb::Window::Close();
  return 0;
}
