// The game-flow component types (boot, loading, level run, outcome rules, timer, lives, revive,
// in-level menus), for scene files: the program calls RegisterGameTypes() once at start-up,
// tests in SetUp.
#pragma once

#include <vector>

#include "platform/core/settings.h"

void RegisterGameTypes();
// The level run's settings: RateUsUrl (the store page the rate button opens).
const std::vector<mb::SettingDecl>& GameSettings();
