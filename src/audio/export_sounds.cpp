/*
 * Writes the sound bank's clips, then the first clip of each sound id in the AudioManager
 * template, and last the sound report, all into one folder. The first failure ends the run and its
 * text is returned; files written before it stay there.
 */
#include "audio/export_sounds.h"

#include <set>

#include "audio/audio_manager.h"
#include "audio/sound_bank.h"
#include "audio/sound_report.h"
#include "platform/audio/wav_file.h"
#include "platform/core/paths.h"
#include "platform/loop/resources.h"
#include "platform/scene/game_object.h"

namespace mb {

namespace {
// Ids become file names: letters, digits, '_' and '-' only, so no id can reach outside `dir`.
bool SafeFileStem(const std::string& s) {
  // A stem of 64 characters still passes, one of 65 does not.
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}
}  // namespace

std::string ExportSounds(const std::string& dir) {
  if (dir.empty()) return "--export-sounds: no folder given";
  if (!Paths::MakeDirs(dir)) return "--export-sounds: cannot create folder " + dir;
  // Both "out" and "out/" become "out/", so file names can be appended directly.
  const std::string folder = dir.back() == '/' ? dir : dir + "/";

  for (const std::string& name : SoundBank::Names()) {
    AudioClipPtr clip = AudioClip::Find(name);
    if (!clip) return "--export-sounds: cannot make clip " + name;
    if (std::string error = WriteWav(*clip, folder + name + ".wav"); !error.empty()) {
      return "--export-sounds: " + error;
    }
  }

  std::string error;
  GameObject* manager = Resources::LoadTemplate("AudioManager", error);
  if (!manager) return "--export-sounds: " + error;
  const AudioManager* audio = manager->GetComponent<AudioManager>();
  if (!audio) return "--export-sounds: template AudioManager has no AudioManager component";
  std::set<std::string> written;
  for (const AudioItem& item : audio->AudioList) {
    // The id is recorded before its clip is checked, so when the first entry has no clip, later
    // entries of that id are not tried.
    if (!written.insert(item.name).second) continue;  // the first entry of an id speaks for it
    if (!SafeFileStem(item.name)) {
      return "--export-sounds: sound id '" + item.name + "' cannot be a file name";
    }
    // A missing first clip is skipped without an error, even if later alternatives exist.
    if (item.clip.empty() || !item.clip.front()) continue;
    if (std::string e = WriteWav(*item.clip.front(), folder + item.name + ".wav"); !e.empty()) {
      return "--export-sounds: " + e;
    }
  }
  if (!Paths::WriteText(folder + "report.md", SoundReport())) {
    return "--export-sounds: cannot write " + folder + "report.md";
  }
  return {};
}

}  // namespace mb
