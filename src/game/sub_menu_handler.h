// SubMenuHandler: the behaviour of the three in-level menus (pause, level clear, level fail and
// the bonus variants), told apart by the menu object's tag: "LevelClearMenu" awards stars and
// coins and unlocks the next level, "LevelFailMenu" shows why the run failed, any other tag
// (the pause menu) neither. Every menu hides the HUD while it is up and fills up to three
// promoted-game icons.
//
// `instance` is the most recently created menu: the advertising manager delivers the
// "SkipToNextLevel" grant to it (SkipAndPlayNextLevel).
//
// Time: the pause button and the parking bay set the time scale to 0; a result menu opening and
// every button that leaves or resumes the run set it back to 1.
//
// Choices of our own, where the rules leave room or would corrupt progress:
//   - a bonus run's clear menu credits the coins but awards no stars: the level time it would
//     read is the one left over from the last normal level, and the stars would overwrite those
//     of the current (not played) level;
//   - with no time table, no entry for the current level or a limit of 0 s (the share of
//     time left cannot be computed), no stars are awarded (logged);
//   - "next" and the skip grant on the last level of the list lead to the main menu instead of
//     past the end of the list (the skip still unlocks, as a granted reward should).
//   - the level-clear menu's like/dislike prompt carries a handler of its own (no tag: it awards
//     nothing), so answering it closes only the prompt; closing the whole menu would take the
//     next, restart and main-menu buttons with it and leave the player parked with no way on.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "state/player_prefs_manager.h"

namespace mb {
class Text;
}

class SubMenuHandler : public mb::Component {
  MB_COMPONENT(SubMenuHandler)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<SubMenuHandler> instance;

  // Level-clear menu.
  mb::Ref<mb::Text> CoinsCollectedText;  // "<Coins> X 100"
  mb::Ref<mb::Text> FlipsCountText;      // "<Flips> X 500"
  mb::Ref<mb::Text> TotalText;           // "<Score>"
  // Parent of the star images; children 4 and 5 are the second and third star, hidden for
  // lower counts.
  mb::Ref<mb::GameObject> StarsParent;
  // Level-fail menu: entry 0 explains a time-up failure, entry 1 a crash.
  std::vector<mb::Ref<mb::GameObject>> LevelFailedDescription;
  mb::Ref<mb::GameObject> rateUSStarParent;  // shown after the like button
  mb::Ref<mb::GameObject> LoadingMenu;       // template of the loading overlay
  mb::Ref<mb::GameObject> iconAdsButton1, iconAdsButton2, iconAdsButton3;
  // Not used by the code; kept for the menus' scene data.
  mb::Ref<mb::GameObject> DescriptionObject;
  std::vector<mb::Ref<mb::GameObject>> LevelClearDescription;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Buttons.
  void RestartButton();
  void MainMenuButton();
  void NextButton();
  void ResumeButton();
  void Like();
  void DisLike();
  void SkipLevel();
  void OnIconClick(int i);
  void DoubleYourCoin();

  void GiveStars();
  void ShowSubMenuIcons();
  // The "SkipToNextLevel" reward: straight on to the next level, without an interstitial.
  void SkipAndPlayNextLevel();

  // Stars for `timeLeftSeconds` of a `levelSeconds` level: 3 above 60 % of the time left, 2
  // above 50 %, else 1 (strict comparisons on the float percentage).
  static int StarsFor(float timeLeftSeconds, int levelSeconds);

  static constexpr const char* kLevelClearTag = "LevelClearMenu";
  static constexpr const char* kLevelFailTag = "LevelFailMenu";

 private:
  // True when CurrentLevel is the last entry of the level table (when there is one).
  static bool OnLastLevel();
  void OpenLoading();
  void AdvanceLevel();
  // The stars of the run shown on the menu and what a clear stores for them (GiveStars).
  void AwardStars(PlayerPrefsManager::LevelClear& clear, int32_t unlockLevels);

  std::string currentGamePackageName1, currentGamePackageName2, currentGamePackageName3;
};
