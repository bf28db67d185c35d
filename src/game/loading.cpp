/*
 * Loads the scene chosen in Constants::scenetoload and shows how far the load has come. Start
 * launches the LoadScene coroutine, which stores the operation in `async`; Update does nothing
 * until it is set, then copies its progress to whichever of the bar and the text exist.
 */
#include "game/loading.h"

#include <cmath>

#include "platform/loop/routine.h"
#include "platform/loop/scene_manager.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/last_run.h"

void Loading::Reflect(mb::Reflector& r) {
  r.Field("loadingIconCircle", &Loading::loadingIconCircle);
  r.Field("loadingBar", &Loading::loadingBar);
  r.Field("loadingProgress", &Loading::loadingProgress);
}

void Loading::Start() { StartCoroutine(LoadScene()); }

mb::Routine Loading::LoadScene() {
  if (Constants::scenetoload == 1) LastRun::LevelLoading();  // the level scene
  async = mb::SceneManager::LoadSceneAsync(Constants::scenetoload);
  co_await async;
}

void Loading::Update() {
  if (!async) return;
  const float progress = async->progress();
  if (mb::Image* bar = loadingBar.get()) bar->fillAmount = progress;
  if (mb::Text* text = loadingProgress.get()) text->text = FormatPercent(progress);
}

// Rounds to a whole percent, then groups the digits without the sign: 12.34 gives 1234, a comma
// goes in where three digits remain, and the result is "1,234%".
std::string Loading::FormatPercent(float fraction) {
  const long long whole = std::llround(double(fraction) * 100.0);
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return (whole < 0 ? "-" : "") + grouped + "%";
}
