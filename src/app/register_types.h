// Makes every component type of the engine and the game known to scene files.
#pragma once

namespace mb {
void RegisterAllTypes();
}
