// The UI toolkit's engine hooks. The program calls RegisterUITypes() (scene files can then name
// Canvas, RectTransform, Image, Text, RawImage, Button, ScrollRect, CanvasGroup, RectMask2D,
// EventSystem) and InitUI() once at start-up; tests do both in SetUp.
//
// Each tick the UI lays out its canvases and turns the frame's touches into pointer events in
// the UI-events phase, and draws after the 3D renderer in the render phase (its row in
// platform/loop/systems.h). Without a GL context everything but the drawing still runs: layout, hit
// tests, events, rides.
#pragma once

#include <vector>

#include "platform/core/settings.h"

namespace mb {

void RegisterUITypes();
// The UI's settings: FontDir (where the DejaVu fonts are, for the UI and the GUI).
const std::vector<SettingDecl>& UISettings();
extern const SettingDecl kFontDirSetting;
// Registers the UI and the immediate-mode GUI with the engine (idempotent).
void InitUI();
// Frees the UI's GL objects and the GUI's backends while the context is still current: call it
// before the window closes. Everything keeps working headless, and drawing sets itself up again
// when a new context appears.
void ShutdownUIGraphics();

namespace ui {

// Draw calls the UI issued in the last rendered frame (0 headless).
int DrawCallsLastFrame();
// Draw calls the UI's current state needs (one per texture change), built now without drawing;
// works headless.
int CountDrawCalls();

}  // namespace ui
}  // namespace mb
