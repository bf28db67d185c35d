#pragma once

// Makes the best run's component known to scene files and adds "ghost" to the headless
// outcome line of a level run.
void RegisterGhostTypes();
