// MainMenuHandler: the main menu, the first screen after boot and the one the other menus return
// to. It starts the menu music, shows the music toggle, one promoted game (single-icon rule),
// and buttons into the next menu (play), straight into a bonus level, to the publisher's other
// games and to the privacy policy. The back key (Escape on a keyboard, the gamepad's B) opens the
// quit dialog. The root of its template carries the tag "MainMenu", by which the advertising
// manager finds it when a new promoted icon arrives.
//
// The startup reward (2000 coins, once per installation) is offered here: whenever the menu
// starts while the reward is still pending, the panel is shown at once, so a new player meets
// it on the first screen and it keeps being offered on each visit until claimed. It is shown
// from the first frame rather than after a delay, so that what a finger (or a ride) taps does
// not depend on how long the menu has been up. The panel can only be left by claiming.
//
// Screens are templates: a button instantiates the next screen and destroys this menu's root.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/ui/sprite.h"

namespace mb {
class Image;
class Text;
}  // namespace mb

class MainMenuHandler : public mb::Component {
  MB_COMPONENT(MainMenuHandler)
 public:
  static void Reflect(mb::Reflector& r);

  static constexpr int kStartupRewardCoins = 2000;

  static mb::Ref<MainMenuHandler> instance;  // set before the first frame
  mb::Ref<mb::GameObject> musicButton;       // its icon shows the music setting
  mb::Sprite musicOffSprite;
  mb::Sprite musicOnSprite;
  mb::Ref<mb::GameObject> NextMenu;           // template: the screen PlayButton opens
  mb::Ref<mb::GameObject> QuitMenu;           // template: the quit dialog (root named "QuitMenu")
  mb::Ref<mb::GameObject> Loading;            // template: the loading overlay
  mb::Ref<mb::GameObject> StartupRewardMenu;  // the startup reward panel, hidden by default
  mb::Ref<mb::GameObject> iconAdsButton;      // the promoted-game button, hidden until filled
  std::string currentGamePackageName;
  mb::Ref<mb::Text> AvailableCredit;  // declared for the screen; this menu does not write it
  mb::Ref<mb::Text> TotalStars;       // likewise

  void Start() override;
  void Update() override;

  void PlayButton();
  void BonusLevelButton();
  void MusicButton();
  void InitializeStartUpReward();
  void ClaimButtom();
  // Bound to nothing useful: a button wired to it has no effect.
  void WatchRewardedVideoToEarnCoins();
  void ShowMainMenuIcon();
  void OnIconClick();
  void MoreGames();
  void PrivacyPolicy();

 private:
  void ShowMusicState(bool on);
  // Instantiates `screen` (a template field named `field`) and destroys this menu's root.
  void OpenScreen(const mb::Ref<mb::GameObject>& screen, const char* field);
};
