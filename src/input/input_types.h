// The on-screen controls' component types, registered so that scene and template files can
// name them.
#pragma once

void RegisterInputTypes();
