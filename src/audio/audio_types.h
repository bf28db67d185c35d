// The audio manager's component types, registered so that scene and template files can name
// them (with the engine's audio types they build on).
#pragma once

void RegisterGameAudioTypes();
