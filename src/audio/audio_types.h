// The audio manager's component types, registered so that scene and template files can name
// them (the engine's audio types they build on register on their own: RegisterAudioTypes).
#pragma once

void RegisterGameAudioTypes();
