// The 3D renderer: draws every enabled Camera's view of the scene (MeshRenderers, lights with
// soft sun shadows, sky, fog, particles, and debug shapes in the debug view) each frame, in the
// engine's Render phase, anti-aliased (MSAA or FXAA) and with gamma-correct output.
//
// Start-up: open the window (platform/app/window.h) first, then call InitRenderer() once. Without
// a GL context InitRenderer() returns false and registers nothing: the render components still
// work (bounds, cameras' screen maths, particle simulation), they just draw nothing, so game
// code and headless runs need no special cases.
//
// After Render the default framebuffer is bound and holds the resolved 3D frame, with GL state at
// its defaults (no depth test, blending or culling, program and vertex array 0), ready for the
// UI toolkit to draw on top.
//
// Settings: "AntiAliasing" ("auto", "msaa", "fxaa" or "off"; auto is MSAA on a GPU and FXAA on
// a software rasteriser, where multisampling costs as much as the rest of the frame), "MSAA"
// (samples, default 4), "ShadowMapSize" (texels, default 1024: with the soft filter it reads
// well over the default 60 world units and keeps the shadow pass cheap), and "RenderProfile"
// (times each phase; slows the frame), and "RenderScale" (render_scale.h: the 3D frame drawn
// smaller and scaled up under the UI; "auto" on phones). They are read when the renderer starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/settings.h"

namespace mb {

struct RenderStats {
  int drawCalls = 0;  // every GL draw of the frame, shadow pass included
  int shadowDrawCalls = 0;
  int instances = 0;  // mesh instances drawn in camera passes
  int culled = 0;     // renderers skipped by frustum culling
  int triangles = 0;
  int particles = 0;
  int pointLights = 0;    // point lights used this frame
  float renderScale = 1;  // of the screen's width and height the 3D frame was drawn at
  // With the setting "RenderProfile" on, each phase ends with glFinish and its wall time is
  // kept here (milliseconds); otherwise they stay 0.
  float shadowMs = 0, opaqueMs = 0, skyMs = 0, transparentMs = 0, particleMs = 0, resolveMs = 0;
};

enum class AntiAliasing { Msaa, Fxaa, Off };

// The mode the "AntiAliasing" setting asks for on this GL: MSAA needs at least 2 samples (FXAA
// takes its place otherwise); an unknown value is logged and read as "auto".
AntiAliasing ChooseAntiAliasing(const std::string& setting, bool softwareRenderer, int msaaSamples);
const char* AntiAliasingName(AntiAliasing mode);  // "msaa", "fxaa", "off"
// True for GL_RENDERER strings of Mesa's CPU rasterisers (llvmpipe, softpipe, swrast).
bool IsSoftwareRenderer(const std::string& glRenderer);

// Registers the renderer with the engine (idempotent). False without a current GL context.
bool InitRenderer();
// The renderer's settings: MSAA (0 ... 16 samples, default 4), ShadowMapSize (256 ... 8192
// texels, default 1024), MeshLod (default true), AntiAliasing (auto, msaa, fxaa, off; default
// auto), RenderProfile (default false).
const std::vector<SettingDecl>& RendererSettings();
// Frees GL objects and unregisters (before the window closes).
void ShutdownRenderer();
// Makes the render component types known to scene files: MeshFilter, MeshRenderer, Camera,
// Light, ParticleSystem, RenderEnvironment.
void RegisterRenderTypes();

class Renderer {
 public:
  static bool active();
  // The debug view shows DebugDraw shapes (also toggled by F3 in the window, or --debug-draw).
  static void SetDebugView(bool on);
  static bool debugView();
  static const RenderStats& stats();   // of the last frame drawn
  static AntiAliasing antiAliasing();  // the running renderer's mode
  // Draws a frame now (tools and tests that do not tick the engine).
  static void RenderFrame();
};

}  // namespace mb
