#include "menus/main_menu_handler.h"

#include "ads/promoted_icons.h"
#include "audio/audio_manager.h"
#include "menus/menu_screen.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/resources.h"
#include "platform/scene/game_object.h"
#include "platform/sdk/ad_screen.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

mb::Ref<MainMenuHandler> MainMenuHandler::instance;

namespace {
constexpr const char* kButtonSfx = "DefaultButtonSfx";
constexpr const char* kRewardSfx = "CoinCollectedSound";
constexpr const char* kMusic = "Music";  // the sound id, and the name of the music player object
constexpr const char* kQuitMenuClone = "QuitMenu(Clone)";
}  // namespace

void MainMenuHandler::Reflect(mb::Reflector& r) {
  r.Field("musicButton", &MainMenuHandler::musicButton);
  r.Field("musicOffSprite", &MainMenuHandler::musicOffSprite);
  r.Field("musicOnSprite", &MainMenuHandler::musicOnSprite);
  r.Field("NextMenu", &MainMenuHandler::NextMenu);
  r.Field("QuitMenu", &MainMenuHandler::QuitMenu);
  r.Field("Loading", &MainMenuHandler::Loading);
  r.Field("StartupRewardMenu", &MainMenuHandler::StartupRewardMenu);
  r.Field("iconAdsButton", &MainMenuHandler::iconAdsButton);
  r.Field("currentGamePackageName", &MainMenuHandler::currentGamePackageName);
  r.Field("AvailableCredit", &MainMenuHandler::AvailableCredit);
  r.Field("TotalStars", &MainMenuHandler::TotalStars);
  r.Method("PlayButton", &MainMenuHandler::PlayButton);
  r.Method("BonusLevelButton", &MainMenuHandler::BonusLevelButton);
  r.Method("MusicButton", &MainMenuHandler::MusicButton);
  r.Method("InitializeStartUpReward", &MainMenuHandler::InitializeStartUpReward);
  r.Method("ClaimButtom", &MainMenuHandler::ClaimButtom);
  r.Method("WatchRewardedVideoToEarnCoins", &MainMenuHandler::WatchRewardedVideoToEarnCoins);
  r.Method("ShowMainMenuIcon", &MainMenuHandler::ShowMainMenuIcon);
  r.Method("OnIconClick", &MainMenuHandler::OnIconClick);
  r.Method("MoreGames", &MainMenuHandler::MoreGames);
  r.Method("PrivacyPolicy", &MainMenuHandler::PrivacyPolicy);
}

void MainMenuHandler::Start() {
  instance = this;
  // A level started from the menus is a normal one until the bonus button says otherwise.
  Constants::BonusLevel = false;
  // The audio manager names its music player "Music": while one plays, coming back to the menu
  // must not start a second track.
  if (!mb::GameObject::Find(kMusic)) {
    if (AudioManager* audio = AudioManager::Instance.get()) audio->playMusic(kMusic);
  }
  ShowMusicState(PlayerPrefsManager::GetMusicStatus());
  ShowMainMenuIcon();
  if (PlayerPrefsManager::StartupRewardStatus()) InitializeStartUpReward();
}

void MainMenuHandler::Update() {
  // The back key: at most one quit dialog at a time (an instance is named "<template>(Clone)");
  // an open dialog closes on it itself (its cancel button's shortcut). Over a full-screen
  // advertisement the key is the advertisement's, not the menu's under it.
  if (mb::Input::GetKeyDown(mb::KeyCode::Escape) && !mb::GameObject::Find(kQuitMenuClone) &&
      !mb::AdScreens::Current()) {
    if (mb::GameObject* dialog = QuitMenu.get()) {
      mb::Instantiate(dialog);
    } else {
      mb::Log::Error("MainMenuHandler on '" + gameObject().name() + "': no QuitMenu template");
    }
  }
}

void MainMenuHandler::OpenScreen(const mb::Ref<mb::GameObject>& screen, const char* field) {
  mb::GameObject* next = screen.get();
  if (!next) {
    mb::Log::Error("MainMenuHandler on '" + gameObject().name() + "': no " + field + " template");
    return;
  }
  mb::Instantiate(next);
  menus::DestroyScreen(*this);
}

void MainMenuHandler::PlayButton() {
  mb::Resources::UnloadUnused();
  menus::PlaySfx(kButtonSfx);
  OpenScreen(NextMenu, "NextMenu");
}

void MainMenuHandler::BonusLevelButton() {
  mb::Resources::UnloadUnused();
  menus::PlaySfx(kButtonSfx);
  // Both are set before the overlay exists: it reads scenetoload as it starts.
  Constants::scenetoload = 1;
  Constants::BonusLevel = true;
  OpenScreen(Loading, "Loading");
}

void MainMenuHandler::MusicButton() {
  const bool on = !PlayerPrefsManager::GetMusicStatus();
  PlayerPrefsManager::SetMusicStatus(on);
  ShowMusicState(on);
  if (AudioManager* audio = AudioManager::Instance.get()) audio->UpdateAudioStatus();
  menus::PlaySfx(kButtonSfx);
}

// The button's image that shows the state is the one carrying either of the two sprites (the
// icon over the button's backing), else the button's own image.
void MainMenuHandler::ShowMusicState(bool on) {
  mb::GameObject* button = musicButton.get();
  if (!button) return;
  mb::Image* icon = nullptr;
  for (mb::Image* image : button->GetComponentsInChildren<mb::Image>(/*includeInactive=*/true)) {
    if (image->sprite.def() && (image->sprite.def() == musicOnSprite.def() ||
                                image->sprite.def() == musicOffSprite.def())) {
      icon = image;
      break;
    }
  }
  if (!icon) icon = button->GetComponent<mb::Image>();
  if (icon) icon->sprite = on ? musicOnSprite : musicOffSprite;
}

void MainMenuHandler::InitializeStartUpReward() {
  if (mb::GameObject* panel = StartupRewardMenu.get()) panel->SetActive(true);
  menus::PlaySfx(kRewardSfx);
}

void MainMenuHandler::ClaimButtom() {
  menus::PlaySfx(kButtonSfx);
  // The coins and the claimed flag together: a kill in between must not pay the reward twice.
  PlayerPrefsManager::ClaimStartupReward(kStartupRewardCoins);
  if (mb::GameObject* panel = StartupRewardMenu.get()) panel->SetActive(false);
}

void MainMenuHandler::WatchRewardedVideoToEarnCoins() {}

void MainMenuHandler::ShowMainMenuIcon() {
  promoted::ShowSingleIcon(promoted::Current(), iconAdsButton.get(), currentGamePackageName,
                           menus::SetRawIcon);
}

void MainMenuHandler::OnIconClick() {
  promoted::OpenStorePage(currentGamePackageName);
  ShowMainMenuIcon();
}

void MainMenuHandler::MoreGames() {
  menus::PlaySfx(kButtonSfx);
  mb::Application::OpenURL(mb::Settings::Get("MoreGamesUrl"));
}

void MainMenuHandler::PrivacyPolicy() {
  mb::Application::OpenURL(mb::Settings::Get("PrivacyPolicyUrl"));
}
