// Scenes by build index (0 = menu scene, 1 = level scene; the list is assets/build.json).
// Loading replaces every object except those kept across loads; the switch happens at the end
// of the tick, after pending destroys: OnDestroy runs for every removed object before the new
// scene's Awakes, and timeSinceLevelLoad is 0 in the first tick after the switch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/loop/routine.h"

namespace mb {

// Progress of an asynchronous scene load: 0 on the frame it starts, 1 on the frame before the
// switch, done after the switch.
class SceneLoadOperation final : public AsyncOperation {
 public:
  bool isDone() const override { return done_; }
  float progress() const override { return progress_; }

  // Loader use.
  void SetProgress(float p) { progress_ = p; }
  void MarkDone() { done_ = true; }

 private:
  float progress_ = 0;
  bool done_ = false;
};

class SceneManager {
 public:
  // Scene files (relative to the asset folder) by build index.
  static void SetBuildScenes(std::vector<std::string> files);
  static const std::vector<std::string>& buildScenes();
  // Reads assets/build.json {"scenes": ["scenes/menu.json", ...]}; returns an error text.
  [[nodiscard]] static std::string LoadBuildSettings();

  // Loads at the end of this tick.
  static void LoadScene(int buildIndex);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  // A scene file outside the build list (its build index reads -1), at the end of this tick.
  static void LoadSceneFile(const std::string& path);
  // Replaces the scene at once (program start, tests). Returns an error text, empty on success;
  // on an error the current scene stays.
  [[nodiscard]] static std::string LoadSceneNow(const std::string& path, int buildIndex = -1);

  static int GetActiveSceneBuildIndex();
  static const std::string& activeSceneFile();

  // Engine use.
  static bool detail_ProcessPendingLoad();  // true when the scene was switched
  static void detail_Reset();
};

}  // namespace mb
