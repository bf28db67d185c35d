// Registers the replay's component types with the scene loader.
#pragma once

void RegisterReplayTypes();
