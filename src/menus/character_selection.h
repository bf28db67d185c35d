// CharacterSelection: the bike ("character") screen. One bike at a time stands on the turntable;
// left and right browse with wrap-around, each press storing the shown bike as the current one
// (locked or not); a locked bike shows its price and the unlock button, which buys it with coins;
// play goes on only with an unlocked bike. The coins and total stars are written once, when the
// screen opens. One promoted game is shown (single-icon rule).
//
// A bike's unlock status is PlayerPrefsManager's "CharacterUnlockStatus" + its CharacterName; a
// bike the template marks free (Islocked false) is stored as unlocked the first time it shows.
// The index of a bike here is the index into the level scene's playersList.
//
// Play with a locked bike answers: the unlock button (with its price) pulses twice and a toast
// says what to do, where the press used to do nothing but click.
//
// Hardening: a stored current bike outside the list (an older install with more bikes, a hand-
// edited store) is taken as bike 0, in the game state and the store alike, so that the screen
// and the level run agree on the bike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace mb {
class Text;
}  // namespace mb

class CharacterSelection : public mb::Component {
  MB_COMPONENT(CharacterSelection)
 public:
  static void Reflect(mb::Reflector& r);

  struct Character {
    static void Reflect(mb::Reflector& r);
    std::string CharacterName;                // shown, and the key of its unlock status
    mb::Ref<mb::GameObject> characterObject;  // the bike's model on the stand
    bool Islocked = true;                     // false: free from the start
    int32_t PriceToUnlock = 0;                // coins
  };

  static mb::Ref<CharacterSelection> instance;  // set at creation
  mb::Ref<mb::Text> AvailableCredit;            // the coins, as the screen opened
  mb::Ref<mb::Text> TotalStars;                 // the total stars, as the screen opened
  mb::Ref<mb::GameObject> UnlockLockButton;     // shown while the current bike is locked
  mb::Ref<mb::Text> CharacterPriceTag;
  mb::Ref<mb::Text> CharacterNameText;
  mb::Ref<mb::GameObject> NextMenu;      // template: PlayButton's screen
  mb::Ref<mb::GameObject> PreviousMenu;  // template: BackButton's screen
  std::vector<Character> CharacterArray;
  std::string currentGamePackageName;
  mb::Ref<mb::GameObject> iconAdsButton;
  bool characterIsUnlock = false;  // set by UpdateLockingSystem

  static constexpr const char* kLockedPlayMessage = "Unlock This Bike First!!";
  static constexpr float kPulseSeconds = 0.8f;  // unscaled; two beats
  static constexpr float kPulseGrow = 0.14f;    // share of the button's size at a beat's top

  void Awake() override;
  void Start() override;
  void Update() override;
  // Whether the unlock button is pulsing now.
  bool pulsing() const { return pulseLeft_ > 0; }

  void UpdateLockingSystem();
  void LeftButton();
  void RightButton();
  void UnlockCharacterButton();
  void PlayButton();
  void BackButton();
  void BuyCoins();
  // Bound to nothing useful: a button wired to it has no effect.
  void WatchRewardedVideoToEarnCoins();
  void ShowCharacterSelectionIcon();
  void OnIconClick();

 private:
  float pulseLeft_ = 0;  // seconds
  Character* Current();
  void ShowBike(int index, bool shown);
  void Browse(int step);
};
