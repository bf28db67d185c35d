// The game-flow component types (boot, loading, level run, outcome rules, timer, lives, revive,
// in-level menus), for scene files: the program calls RegisterGameTypes() once at start-up,
// tests in SetUp.
#pragma once

void RegisterGameTypes();
