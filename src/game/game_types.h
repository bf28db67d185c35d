// The game-flow component types, for scene files: the program calls RegisterGameTypes() once at
// start-up, tests in SetUp.
#pragma once

void RegisterGameTypes();
