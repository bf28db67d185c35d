// Registers the game-flow components (boot, loading, level run, outcome rules, timer, lives,
// revive, in-level menus) with the component registry.
#pragma once

void RegisterGameTypes();
