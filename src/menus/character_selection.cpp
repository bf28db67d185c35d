/*
 * Runs a screen that shows one entry of CharacterArray at a time. The shown index lives in
 * Constants::CurrentCharacter and is written through to PlayerPrefsManager, so the game state and
 * the store change together. Start settles that index before anything is derived from it, and
 * Browse moves it. UpdateLockingSystem then reads the stored lock status into characterIsUnlock,
 * the flag that PlayButton trusts without asking the store. A change of index or of lock status
 * therefore has to be followed by UpdateLockingSystem.
 */
#include "menus/character_selection.h"

#include <algorithm>
#include <cmath>

#include "ads/promoted_icons.h"
#include "menus/menu_screen.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/loop/resources.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"
#include "toast/toast.h"

mb::Ref<CharacterSelection> CharacterSelection::instance;

namespace {
constexpr const char* kButtonSfx = "DefaultButtonSfx";
constexpr const char* kBuyCoinsTemplate = "Menu/BuyCoins";

// A label left unset in the template is skipped, so callers need not check.
void SetText(const mb::Ref<mb::Text>& label, const std::string& text) {
  if (mb::Text* t = label.get()) t->text = text;
}
}  // namespace

void CharacterSelection::Character::Reflect(mb::Reflector& r) {
  r.Field("CharacterName", &Character::CharacterName);
  r.Field("characterObject", &Character::characterObject);
  r.Field("Islocked", &Character::Islocked);
  r.Field("PriceToUnlock", &Character::PriceToUnlock);
}

void CharacterSelection::Reflect(mb::Reflector& r) {
  r.Field("AvailableCredit", &CharacterSelection::AvailableCredit);
  r.Field("TotalStars", &CharacterSelection::TotalStars);
  r.Field("UnlockLockButton", &CharacterSelection::UnlockLockButton);
  r.Field("CharacterPriceTag", &CharacterSelection::CharacterPriceTag);
  r.Field("CharacterNameText", &CharacterSelection::CharacterNameText);
  r.Field("NextMenu", &CharacterSelection::NextMenu);
  r.Field("PreviousMenu", &CharacterSelection::PreviousMenu);
  r.Field("CharacterArray", &CharacterSelection::CharacterArray);
  r.Field("currentGamePackageName", &CharacterSelection::currentGamePackageName);
  r.Field("iconAdsButton", &CharacterSelection::iconAdsButton);
  r.Field("characterIsUnlock", &CharacterSelection::characterIsUnlock);
  r.Method("UpdateLockingSystem", &CharacterSelection::UpdateLockingSystem);
  r.Method("LeftButton", &CharacterSelection::LeftButton);
  r.Method("RightButton", &CharacterSelection::RightButton);
  r.Method("UnlockCharacterButton", &CharacterSelection::UnlockCharacterButton);
  r.Method("PlayButton", &CharacterSelection::PlayButton);
  r.Method("BackButton", &CharacterSelection::BackButton);
  r.Method("BuyCoins", &CharacterSelection::BuyCoins);
  r.Method("WatchRewardedVideoToEarnCoins", &CharacterSelection::WatchRewardedVideoToEarnCoins);
  r.Method("ShowCharacterSelectionIcon", &CharacterSelection::ShowCharacterSelectionIcon);
  r.Method("OnIconClick", &CharacterSelection::OnIconClick);
}

void CharacterSelection::Awake() { instance = this; }

// Null when the index is outside the list, which includes an empty list. The pointer goes into
// CharacterArray and holds only until that vector changes size.
CharacterSelection::Character* CharacterSelection::Current() {
  const int i = Constants::CurrentCharacter;
  if (i < 0 || i >= int(CharacterArray.size())) return nullptr;
  return &CharacterArray[size_t(i)];
}

// An index outside the list or an entry with no model is ignored, so callers pass the current
// index unchecked.
void CharacterSelection::ShowBike(int index, bool shown) {
  if (index < 0 || index >= int(CharacterArray.size())) return;
  if (mb::GameObject* bike = CharacterArray[size_t(index)].characterObject.get()) {
    bike->SetActive(shown);
  }
}

void CharacterSelection::Start() {
  // 1. The labels, written here only.
  SetText(AvailableCredit, std::to_string(PlayerPrefsManager::AvailableCredit()));
  SetText(TotalStars, std::to_string(PlayerPrefsManager::TotalStars()));
  // 2. The stored bike.
  Constants::CurrentCharacter = PlayerPrefsManager::CurrentCharacter();
  // With five bikes and a stored 7, Current() is null and 0 goes to both places. An empty list has
  // no bike 0 to fall back on, so the index stays as stored.
  if (!CharacterArray.empty() && !Current()) {
    mb::Log::Warn("CharacterSelection: the stored bike " +
                  std::to_string(Constants::CurrentCharacter) + " is not in the list; bike 0");
    Constants::CurrentCharacter = 0;
    PlayerPrefsManager::CurrentCharacter(0);
  }
  // 3. Only the current bike on the stand.
  for (int i = 0; i < int(CharacterArray.size()); ++i) {
    // Each model is set explicitly, so it does not matter which ones the template left active.
    ShowBike(i, i == Constants::CurrentCharacter);
  }
  // 4.
  UpdateLockingSystem();
  ShowCharacterSelectionIcon();
}

void CharacterSelection::UpdateLockingSystem() {
  Character* c = Current();
  if (!c) return;
  // A bike free in the template becomes unlocked for good the first time it shows.
  if (!PlayerPrefsManager::GetChracterUnlockStatus(c->CharacterName)) {
    // Reached only while the store says locked, so a bought bike is not locked again by a template
    // that still has Islocked true.
    PlayerPrefsManager::SetChracterUnlockStatus(c->CharacterName, !c->Islocked);
  }
  // Read back after the write above, so that a free bike counts as unlocked on its first showing.
  characterIsUnlock = PlayerPrefsManager::GetChracterUnlockStatus(c->CharacterName);
  if (mb::GameObject* button = UnlockLockButton.get()) {
    button->SetActive(!characterIsUnlock);
  }
  if (!characterIsUnlock) SetText(CharacterPriceTag, std::to_string(c->PriceToUnlock));
  SetText(CharacterNameText, c->CharacterName);
}

void CharacterSelection::Browse(int step) {
  menus::PlaySfx(kButtonSfx);
  const int n = int(CharacterArray.size());
  if (n == 0) return;
  // Hiding comes before showing: in a list of one bike both calls hit the same model, and it must
  // end up shown.
  ShowBike(Constants::CurrentCharacter, false);
  int next = Constants::CurrentCharacter + step;
  // Wrap-around for steps of one: with five bikes, 0 - 1 gives -1 and becomes 4, while 4 + 1 gives
  // 5 and becomes 0.
  if (next < 0) next = n - 1;
  if (next >= n) next = 0;
  Constants::CurrentCharacter = next;
  ShowBike(next, true);
  PlayerPrefsManager::CurrentCharacter(next);
  // Comes last because it finds the bike through the index set above.
  UpdateLockingSystem();
}

void CharacterSelection::LeftButton() { Browse(-1); }
void CharacterSelection::RightButton() { Browse(+1); }

void CharacterSelection::UnlockCharacterButton() {
  menus::PlaySfx(kButtonSfx);
  Character* c = Current();
  if (!c) return;
  // The coins and the unlock are stored together: a kill never takes one without the other.
  if (!PlayerPrefsManager::UseCreditToUnlockCharacter(c->PriceToUnlock, c->CharacterName)) {
    Toast::ShowMessage("Not Enough Credit!!", Toast::Position::bottom, Toast::Time::halfSecond);
    return;
  }
  // Reads the new status, which hides the unlock button and lets PlayButton through without
  // reopening the screen.
  UpdateLockingSystem();
  Toast::ShowMessage("Character Unlocked!!", Toast::Position::bottom, Toast::Time::halfSecond);
}

void CharacterSelection::PlayButton() {
  if (characterIsUnlock) {
    mb::Resources::UnloadUnused();
    if (mb::GameObject* next = NextMenu.get()) {
      mb::Instantiate(next);
      menus::DestroyScreen(*this);
    } else {
      // Without a template this screen stays up, so the player is not left with no menu at all.
      mb::Log::Error("CharacterSelection on '" + gameObject().name() + "': no NextMenu template");
    }
  } else {
    // Only sets the timer; Update does the animation. A press during a pulse starts it again from
    // the beginning.
    pulseLeft_ = kPulseSeconds;
    Toast::ShowMessage(kLockedPlayMessage, Toast::Position::bottom, Toast::Time::twoSecond);
  }
  menus::PlaySfx(kButtonSfx);
}

void CharacterSelection::Update() {
  if (pulseLeft_ <= 0) return;
  // Unscaled time keeps the pulse running when game time is stopped. The clamp makes the last
  // frame land on t = 1 exactly, which brings the button back to its normal size.
  pulseLeft_ = std::max(0.0f, pulseLeft_ - mb::Time::unscaledDeltaTime());
  // Two beats: the scale rises and falls twice over the pulse, back to 1 at its end.
  const float t = 1 - pulseLeft_ / kPulseSeconds;
  // The absolute value turns the sine's negative half into the second beat. With 0.6 of 0.8
  // seconds left, t is 0.25 and the scale 1.14; at 0.4 left it is 1 again, and at 0.2 left 1.14
  // once more.
  const float s = 1 + kPulseGrow * std::fabs(std::sin(2 * mb::math::kPi * t));
  if (mb::GameObject* button = UnlockLockButton.get()) {
    button->transform().setLocalScale({s, s, 1});
  }
}

// Nothing is saved here, since Browse has already stored the bike, and a locked one does not stop
// the way back.
void CharacterSelection::BackButton() {
  menus::PlaySfx(kButtonSfx);
  mb::Resources::UnloadUnused();
  if (mb::GameObject* previous = PreviousMenu.get()) {
    mb::Instantiate(previous);
    menus::DestroyScreen(*this);
  } else {
    mb::Log::Error("CharacterSelection on '" + gameObject().name() + "': no PreviousMenu template");
  }
}

void CharacterSelection::BuyCoins() {
  // The shop opens while this screen stays in place; if the template does not load, the press does
  // nothing.
  if (mb::GameObject* shop = mb::Resources::Load(kBuyCoinsTemplate)) mb::Instantiate(shop);
}

void CharacterSelection::WatchRewardedVideoToEarnCoins() {}

void CharacterSelection::ShowCharacterSelectionIcon() {
  promoted::ShowSingleIcon(promoted::Current(), iconAdsButton.get(), currentGamePackageName,
                           menus::SetRawIcon);
}

void CharacterSelection::OnIconClick() {
  // Opened before the icon is refreshed, so the page goes by the package name held at the moment
  // of the press.
  promoted::OpenStorePage(currentGamePackageName);
  ShowCharacterSelectionIcon();
}
