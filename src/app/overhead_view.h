// The view from high above: the chase camera stops following the bike and looks straight down
// at the whole course of the level just built (its road surfaces, coins, gates, hazards, bay and
// starting point), with fog off and shadows reaching the ground. For pictures of a level's
// layout (--overhead with --screenshot); the run itself goes on as usual.
#pragma once

#include <string>

namespace mb {

// Call after the level scene is built, before its first frame. False with `error` set when
// there is no chase camera or no course to frame.
[[nodiscard]] bool UseOverheadView(std::string& error);

}  // namespace mb
