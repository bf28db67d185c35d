// The bike's component types, registered so that scene and template files can name them
// (BikeControl, BikeCamera, Skidmarks, WheelSkidmarks); also adds the bike's fields to the
// headless outcome line.
#pragma once

void RegisterBikeTypes();
