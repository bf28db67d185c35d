/*
 * Makes sure the menu scene has its main menu and managers, then asks for rewarded advertisements.
 * Awake creates the objects, and Start relies on the advertising manager being there by then.
 */
#include "game/start_game.h"

#include "ads/ads_manager.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "state/constants.h"

namespace {
constexpr int kLevelScene = 1;
}

void StartGame::Reflect(mb::Reflector& r) {
  r.Field("MainMenu", &StartGame::MainMenu);
  r.Field("AudioManager", &StartGame::AudioManager);
  r.Field("AdsManagerObject", &StartGame::AdsManagerObject);
}

void StartGame::Awake() {
  const std::pair<const char*, mb::GameObject*> wanted[] = {
      {"MainMenu", MainMenu.get()},
      {"AdsManager", AdsManagerObject.get()},
      {"AudioManager", AudioManager.get()},
  };
  for (const auto& [tag, original] : wanted) {
    if (mb::GameObject::FindWithTag(tag)) continue;
    // A missing template is logged and skipped, so the remaining objects are still made.
    if (!original) {
      mb::Log::Error(std::string("StartGame: no template for the object tagged \"") + tag + "\"");
      continue;
    }
    mb::Instantiate(original);
  }
  // The default target for the loading overlay; a menu that wants another scene overwrites it
  // before opening the overlay.
  Constants::scenetoload = kLevelScene;
}

void StartGame::Start() {
  if (AdsManager* ads = AdsManager::Instance.get()) {
    ads->LoadRewardedVideoAds();
  } else {
    mb::Log::Error("StartGame: no AdsManager to load the rewarded advertisements");
  }
}
