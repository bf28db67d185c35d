#pragma once

#include <vector>

#include "platform/core/settings.h"

// Makes the best run's component known to scene files and adds "ghost" to the headless
// outcome line of a level run.
void RegisterGhostTypes();

// The settings the best run reads: Ghost (show the best run's ghost; the player's choice in the
// pause menu comes on top) and GhostFile (a best-run file to race instead of the stored one,
// set by --ghost).
const std::vector<mb::SettingDecl>& GhostSettings();
extern const mb::SettingDecl kGhostSetting;
extern const mb::SettingDecl kGhostFileSetting;
