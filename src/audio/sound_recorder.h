// SoundRecorder: a recording double of the audio manager for tests. While one is alive, every
// sound the game asks the manager for (playSFX, playSFXAtPosition, playMusic) is noted by id, in
// order, whether or not the manager's list has the id, and plays as it would. Recorders nest:
// each notes what is asked while it lives.
#pragma once

#include <string>
#include <vector>

class SoundRecorder {
 public:
  SoundRecorder();
  ~SoundRecorder();
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  // How often `id` was asked for.
  int Count(const std::string& id) const;
  // Every id asked for, in order.
  const std::vector<std::string>& ids() const { return ids_; }
  void Clear() { ids_.clear(); }

  // Audio manager use: notes `id` in every live recorder.
  static void Note(const std::string& id);

 private:
  std::vector<std::string> ids_;
};
