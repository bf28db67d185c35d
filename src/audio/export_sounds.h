// The program's --export-sounds DIR: every synthesized clip as <clip>.wav, and for every
// sound id of the audio manager's template its first clip as <id>.wav, so that people can
// listen to them outside the game, and report.md: the sound report (sound_report.h).
#pragma once

#include <string>

namespace mb {

// The audio manager's types must be registered (the program registers every type at start).
// Returns an error text naming what failed (the folder, a file, the template), empty on
// success.
[[nodiscard]] std::string ExportSounds(const std::string& dir);

}  // namespace mb
