// Makes every component type of the engine and the game known to scene files, once at start-up.
#pragma once

#include <string>

namespace mb {
void RegisterAllTypes();
// Hands every subsystem's setting declarations to Settings (before the settings files are read).
void DeclareAllSettings();
// Installs the engine's systems in the order of their table (platform/loop/systems.h): all that
// run in every mode, headless too; the renderer's row waits for InitRenderers.
void InitSystems();
// Starts the renderers (3D, then UI) once a GL context is current. False with `error` set when
// one cannot start.
bool InitRenderers(std::string& error);
}  // namespace mb
