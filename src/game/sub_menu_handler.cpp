/*
 * Runs the menus that open over a level and the ways out of them. Start looks at the object's tag:
 * a clear menu works out unlock, credit and stars and stores them, a fail menu shows the reason,
 * and other menus only get the steps common to all. The buttons that leave the level restore the
 * time scale, open the loading overlay and destroy the menu. Progress lives both in
 * PlayerPrefsManager and in Constants, so a step to the next level has to change both.
 */
#include "game/sub_menu_handler.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "ads/ads_manager.h"
#include "ads/promoted_icons.h"
#include "audio/audio_manager.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/resources.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

mb::Ref<SubMenuHandler> SubMenuHandler::instance;

namespace {

constexpr float kLikeCloseDelaySeconds = 0.1f;  // game time
constexpr int kSecondStarChild = 4;             // children of StarsParent
constexpr int kThirdStarChild = 5;

void PlaySfx(const char* id) {
  if (AudioManager* a = AudioManager::Instance.get()) a->playSFX(id);
}

void HudMenu(const char* message) {
  // The level controller shows and hides the HUD; asked by message, as the outcome rules do.
  mb::GameObject* gm = mb::GameObject::FindWithTag("GameManager");
  if (!gm) {
    mb::Log::Error(std::string("no object tagged GameManager to ") + message);
    return;
  }
  mb::SendMessage(gm, message);
}

void ShowInterstitial() {
  if (AdsManager* m = AdsManager::Instance.get()) m->ShowVideoAds();
}

// Handed to promoted::ShowThreeSlots as a callback. Inactive children are searched too, so a
// hidden icon still gets its texture; false means the button has no RawImage.
bool SetIcon(mb::GameObject& button, const std::shared_ptr<mb::Texture>& image) {
  auto* raw = button.GetComponentInChildren<mb::RawImage>(/*includeInactive=*/true);
  if (!raw) return false;
  raw->texture = image;
  return true;
}

void SetText(const mb::Ref<mb::Text>& text, std::string value) {
  if (mb::Text* t = text.get()) t->text = std::move(value);
}

// The stored level after `level`; a hand-edited 2^31 - 1 must not wrap.
int32_t NextLevel(int32_t level) {
  return int32_t(std::min<int64_t>(int64_t(level) + 1, INT32_MAX));
}

// A missing parent or too few children is ignored. The index must not be negative, since only the
// upper end is checked.
void HideChild(mb::GameObject* parent, int index) {
  if (!parent) return;
  const auto& children = parent->transform().children();
  if (index < int(children.size())) children[size_t(index)]->gameObject().SetActive(false);
}

}  // namespace

void SubMenuHandler::Reflect(mb::Reflector& r) {
  r.Field("CoinsCollectedText", &SubMenuHandler::CoinsCollectedText);
  r.Field("FlipsCountText", &SubMenuHandler::FlipsCountText);
  r.Field("TotalText", &SubMenuHandler::TotalText);
  r.Field("StarsParent", &SubMenuHandler::StarsParent);
  r.Field("LevelFailedDescription", &SubMenuHandler::LevelFailedDescription);
  r.Field("rateUSStarParent", &SubMenuHandler::rateUSStarParent);
  r.Field("LoadingMenu", &SubMenuHandler::LoadingMenu);
  r.Field("iconAdsButton1", &SubMenuHandler::iconAdsButton1);
  r.Field("iconAdsButton2", &SubMenuHandler::iconAdsButton2);
  r.Field("iconAdsButton3", &SubMenuHandler::iconAdsButton3);
  r.Field("DescriptionObject", &SubMenuHandler::DescriptionObject);
  r.Field("LevelClearDescription", &SubMenuHandler::LevelClearDescription);
  r.Method("RestartButton", &SubMenuHandler::RestartButton);
  r.Method("MainMenuButton", &SubMenuHandler::MainMenuButton);
  r.Method("NextButton", &SubMenuHandler::NextButton);
  r.Method("ResumeButton", &SubMenuHandler::ResumeButton);
  r.Method("Like", &SubMenuHandler::Like);
  r.Method("DisLike", &SubMenuHandler::DisLike);
  r.Method("SkipLevel", &SubMenuHandler::SkipLevel);
  r.Method("OnIconClick", &SubMenuHandler::OnIconClick);
  r.Method("DoubleYourCoin", &SubMenuHandler::DoubleYourCoin);
  r.Method("GiveStars", &SubMenuHandler::GiveStars);
  r.Method("ShowSubMenuIcons", &SubMenuHandler::ShowSubMenuIcons);
  r.Method("SkipAndPlayNextLevel", &SubMenuHandler::SkipAndPlayNextLevel);
}

void SubMenuHandler::Awake() {
  // A handler nested inside a menu (the clear menu's rate prompt) is part of that menu: the
  // menu's own handler stays the one a skip grant is delivered to.
  for (mb::Transform* t = transform().parent(); t; t = t->parent()) {
    if (t->gameObject().GetComponent<SubMenuHandler>()) return;
  }
  instance = this;
}

// Menu opening.
void SubMenuHandler::Start() {
  HudMenu("HideHudMenu");
  if (gameObject().CompareTag(kLevelClearTag)) {
    // Reaching the parking lot froze the game at scale 0; the clear menu sets it running again.
    mb::Time::setTimeScale(1);
    PlaySfx("LevelClearSfx");
    // The unlock, the credit and the stars of a clear are stored together, in one transaction.
    PlayerPrefsManager::LevelClear clear;
    int32_t unlocked = PlayerPrefsManager::GetUnlockLevels();
    // Only clearing the highest unlocked level unlocks another: with 3 unlocked, clearing level 3
    // gives 4, while clearing level 1 again leaves unlockLevels unset. Levels count from 0.
    if (unlocked == Constants::CurrentLevel && !Constants::BonusLevel) {
      clear.unlockLevels = int32_t(std::min<int64_t>(int64_t(unlocked) + 1, INT32_MAX));
      // Kept up to date because AwardStars sums up to this level, and the new value is not stored
      // until RecordLevelClear below.
      unlocked = *clear.unlockLevels;
    }
    SetText(CoinsCollectedText, std::to_string(Constants::Coins) + " X 100");
    SetText(FlipsCountText, std::to_string(Constants::Flips) + " X 500");
    SetText(TotalText, std::to_string(Constants::Score));
    clear.credit = Constants::Score;  // 100 credits per coin of the run
    AwardStars(clear, unlocked);
    PlayerPrefsManager::RecordLevelClear(clear);
  } else if (gameObject().CompareTag(kLevelFailTag)) {
    mb::Time::setTimeScale(1);
    PlaySfx("LevelFailedSfx");
    // Reason 0 picks the first description and every other reason the second; the sea and a hurdle
    // both set 1.
    const size_t entry = Constants::gameOverReason == 0 ? 0 : 1;
    if (entry < LevelFailedDescription.size() && LevelFailedDescription[entry]) {
      LevelFailedDescription[entry]->SetActive(true);
    } else {
      mb::Log::Error("SubMenuHandler '" + name() + "': no LevelFailedDescription entry " +
                     std::to_string(entry));
    }
  }
  ShowSubMenuIcons();
}

void SubMenuHandler::OnDestroy() { mb::Resources::UnloadUnused(); }

// Stars by the share of time left, with strict limits. Of 60 s, 30 s left is exactly 50 and earns
// one star, and 33 s earns two. With 36 s left, 0.6 has no exact float and the product lands just
// above 60, so three are earned; multiplying first would give exactly 60 and two. levelSeconds
// must not be 0, which AwardStars checks.
int SubMenuHandler::StarsFor(float timeLeftSeconds, int levelSeconds) {
  // The order matters for the boundaries: divide, then scale, in 32-bit floats.
  const float p = timeLeftSeconds / float(levelSeconds) * 100.0f;
  if (p > 60.0f) return 3;
  if (p > 50.0f) return 2;
  return 1;
}

// Awards stars without the unlock and credit that Start adds. An unset levelStars means AwardStars
// declined, and then nothing is stored.
void SubMenuHandler::GiveStars() {
  PlayerPrefsManager::LevelClear clear;
  AwardStars(clear, PlayerPrefsManager::GetUnlockLevels());
  if (!clear.levelStars) return;
  // The stars and the total they make are stored together.
  PlayerPrefsManager::RecordLevelClear(clear);
}

// Fills in the star fields of `clear`, hides the stars not earned and updates the table in
// Constants. It stores nothing itself: the caller passes `clear` to RecordLevelClear afterwards,
// so all parts of a clear are written together.
void SubMenuHandler::AwardStars(PlayerPrefsManager::LevelClear& clear, int32_t unlockLevels) {
  if (Constants::BonusLevel) return;  // see the header: a bonus run has no level time of its own
  const int level = Constants::CurrentLevel;
  const auto& times = Constants::timePerLevel;
  // Guards both the index into the table and the division in StarsFor.
  if (!times || level < 0 || level >= int(times->size()) || (*times)[size_t(level)] <= 0) {
    mb::Log::Error("no time limit for level " + std::to_string(level) + ": no stars awarded");
    return;
  }
  const int stars = StarsFor(Constants::LevelPlayTime, (*times)[size_t(level)]);

  // All stars are taken to be showing at first: two stars hide the third, one star hides the
  // second as well.
  if (stars < 3) HideChild(StarsParent.get(), kThirdStarChild);
  if (stars == 1) HideChild(StarsParent.get(), kSecondStarChild);

  auto& table = Constants::starsPerLevel;
  // With no table yet, one is made as long as the time table, with 0 for the other levels.
  if (!table) table.emplace(times->size(), 0);
  if (level < int(table->size())) (*table)[size_t(level)] = stars;
  clear.levelStars = std::make_pair(int32_t(stars), int32_t(level));

  // Stars awarded since level selection last opened, levels 0 to the highest unlocked one.
  const int last = std::min(int(unlockLevels), int(table->size()) - 1);
  int total = 0;
  for (int i = 0; i <= last; ++i) total += (*table)[size_t(i)];
  clear.totalStars = total;
}

// The three package name members go along in the same order as the buttons, and OnIconClick passes
// the same three to open a slot. Both lists have to keep that order.
void SubMenuHandler::ShowSubMenuIcons() {
  promoted::ShowThreeSlots(
      promoted::Current(), {iconAdsButton1.get(), iconAdsButton2.get(), iconAdsButton3.get()},
      {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3}, SetIcon);
}

void SubMenuHandler::OnIconClick(int i) {
  PlaySfx("DefaultButtonSfx");
  promoted::OpenSlot(
      i, {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3});
}

// The overlay reads Constants::scenetoload when it starts, so callers set the target scene before
// this call. Without a template the error is logged and no load begins.
void SubMenuHandler::OpenLoading() {
  if (mb::GameObject* t = LoadingMenu.get()) {
    mb::Instantiate(t);
  } else {
    mb::Log::Error("SubMenuHandler '" + name() + "': no LoadingMenu template");
  }
}

// With 10 levels this is true from index 9 on. While the time table is missing it is false, so the
// callers then go on to the next level.
bool SubMenuHandler::OnLastLevel() {
  const auto& times = Constants::timePerLevel;
  return times && Constants::CurrentLevel + 1 >= int(times->size());
}

// Steps the stored level and the one in Constants separately. Callers test OnLastLevel first, as
// neither step checks the length of the level list.
void SubMenuHandler::AdvanceLevel() {
  PlayerPrefsManager::CurrentLevel(NextLevel(PlayerPrefsManager::CurrentLevel()));
  Constants::CurrentLevel = Constants::CurrentLevel + 1;
  mb::Resources::UnloadUnused();
}

void SubMenuHandler::ResumeButton() {
  PlaySfx("PlayButtonSfx");
  Constants::isGamePause = false;
  mb::Time::setTimeScale(1);
  if (AdsManager* m = AdsManager::Instance.get()) m->LoadAllAds();
  HudMenu("ShowHudMenu");
  mb::Destroy(&gameObject());
}

void SubMenuHandler::RestartButton() {
  Constants::isGamePause = false;
  // The time scale is global, not part of this menu, so every button that loads a scene sets it
  // back from a pause.
  mb::Time::setTimeScale(1);
  OpenLoading();  // scenetoload is still 1: the level scene again
  mb::Destroy(&gameObject());
  PlaySfx("DefaultButtonSfx");
  ShowInterstitial();
}

void SubMenuHandler::MainMenuButton() {
  PlaySfx("DefaultButtonSfx");
  Constants::isGamePause = false;
  mb::Time::setTimeScale(1);
  Constants::scenetoload = 0;
  OpenLoading();
  mb::Destroy(&gameObject());
  ShowInterstitial();
}

void SubMenuHandler::NextButton() {
  // There is no level to advance to, so the stored level stays as it is and the button acts as the
  // way to the main menu.
  if (OnLastLevel()) {
    MainMenuButton();
    return;
  }
  mb::Time::setTimeScale(1);
  AdvanceLevel();
  OpenLoading();
  mb::Destroy(&gameObject());
  ShowInterstitial();
  PlaySfx("DefaultButtonSfx");
}

// Only asks for the video; the level does not change here. SkipAndPlayNextLevel is the method that
// carries out the skip.
void SubMenuHandler::SkipLevel() {
  if (AdsManager* m = AdsManager::Instance.get()) {
    m->ShowRewardedVideo(AdsManager::kSkipToNextLevel);
  } else {
    mb::Log::Error("no advertising manager to show the skip video");
  }
}

void SubMenuHandler::SkipAndPlayNextLevel() {
  if (OnLastLevel()) {
    // No next level exists to be stored, hence nullopt. What follows leads to scene 0, as
    // MainMenuButton does, but without an interstitial.
    PlayerPrefsManager::SkipLevel(std::nullopt);
    Constants::isGamePause = false;
    mb::Time::setTimeScale(1);
    Constants::scenetoload = 0;
    OpenLoading();
    mb::Destroy(&gameObject());
    PlaySfx("DefaultButtonSfx");
    return;
  }
  mb::Time::setTimeScale(1);
  // The next level and one more unlocked, together; the unlock is unconditional, unlike the
  // clear menu's: the skipped level need not be the highest.
  PlayerPrefsManager::SkipLevel(NextLevel(PlayerPrefsManager::CurrentLevel()));
  // SkipLevel is given only the stored level; the copy in Constants, which picks the time limit
  // and stars, is stepped here.
  Constants::CurrentLevel = Constants::CurrentLevel + 1;
  mb::Resources::UnloadUnused();
  OpenLoading();
  mb::Destroy(&gameObject());
  PlaySfx("DefaultButtonSfx");
}

void SubMenuHandler::Like() {
  PlaySfx("DefaultButtonSfx");
  // Needed for the delayed Destroy below: its delay runs in game time and would never elapse at
  // scale 0.
  mb::Time::setTimeScale(1);
  mb::Application::OpenURL(mb::Settings::Get("RateUsUrl"));
  PlayerPrefsManager::SetRateUsStatus(true);
  if (mb::GameObject* stars = rateUSStarParent.get()) stars->SetActive(true);
  mb::Destroy(&gameObject(), kLikeCloseDelaySeconds);
}

void SubMenuHandler::DisLike() {
  PlaySfx("DefaultButtonSfx");
  // Sets the same status as Like, so either answer is recorded alike.
  PlayerPrefsManager::SetRateUsStatus(true);
  mb::Time::setTimeScale(1);
  mb::Destroy(&gameObject());
}

void SubMenuHandler::DoubleYourCoin() {}
