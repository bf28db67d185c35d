/*
 * Keeps one shared list of living recorders, which the constructor and destructor maintain and
 * through which Note reaches each of them.
 */
#include "audio/sound_recorder.h"

#include <algorithm>

namespace {
// The live recorders, innermost last. Only tests make them.
std::vector<SoundRecorder*>& Live() {
  static std::vector<SoundRecorder*> live;
  return live;
}
}  // namespace

SoundRecorder::SoundRecorder() { Live().push_back(this); }

SoundRecorder::~SoundRecorder() {
  auto& live = Live();
  // Removal searches by pointer, so recorders may die in any order.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

int SoundRecorder::Count(const std::string& id) const {
  return int(std::count(ids_.begin(), ids_.end(), id));
}

void SoundRecorder::Note(const std::string& id) {
  for (SoundRecorder* r : Live()) r->ids_.push_back(id);
}
