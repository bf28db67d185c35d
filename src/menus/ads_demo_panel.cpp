/*
 * Runs the advertising demo by polling. Start requests the ads and fills the icons once; each
 * Update then compares the promoted list's size and the presence of an ad screen with what was
 * last seen, and refills or reloads on a change. The layout and the status text are also checked
 * every frame, though panels already placed for the current orientation are left alone. Button
 * handlers pass to the promoted-icon, toast and AdsManager code or set small flags, and the next
 * status refresh picks up the result. Without an AdsManager instance, loading and the banner
 * button do nothing.
 */
#include "menus/ads_demo_panel.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "ads/promoted_icons.h"
#include "menus/permissions_rationale_dialog.h"
#include "platform/core/screen.h"
#include "platform/scene/game_object.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/display_ads.h"
#include "platform/sdk/video_ads.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "state/player_prefs_manager.h"
#include "toast/toast.h"

namespace {

// Placement of the two halves, canvas units (the canvas scales by the shorter side).
constexpr float kPortraitTop = 210;  // at least: below the banner's 150
constexpr float kPanelGap = 40;
constexpr float kLandscapeSideGap = 40;
constexpr float kLandscapeTop = 330;  // above the centre: tops 210 below the screen's top

// Handed to the promoted-icon functions as their way to draw on a button. The search includes
// inactive children, so a hidden image can still be filled; false means the button has no RawImage
// to take the texture.
bool SetRawIcon(mb::GameObject& button, const std::shared_ptr<mb::Texture>& image) {
  auto* raw = button.GetComponentInChildren<mb::RawImage>(/*includeInactive=*/true);
  if (!raw) return false;
  raw->texture = image;
  return true;
}

const char* Ready(bool ready) { return ready ? "ready" : "loading"; }

}  // namespace

void AdsDemoPanel::Reflect(mb::Reflector& r) {
  r.Field("currentGamePackageName1", &AdsDemoPanel::currentGamePackageName1);
  r.Field("currentGamePackageName2", &AdsDemoPanel::currentGamePackageName2);
  r.Field("currentGamePackageName3", &AdsDemoPanel::currentGamePackageName3);
  r.Field("iconAdsButton1", &AdsDemoPanel::iconAdsButton1);
  r.Field("iconAdsButton2", &AdsDemoPanel::iconAdsButton2);
  r.Field("iconAdsButton3", &AdsDemoPanel::iconAdsButton3);
  r.Field("iconAdsButton", &AdsDemoPanel::iconAdsButton);
  r.Field("currentGamePackageName", &AdsDemoPanel::currentGamePackageName);
  r.Field("statusText", &AdsDemoPanel::statusText);
  r.Field("bannerLabel", &AdsDemoPanel::bannerLabel);
  r.Field("promoPanel", &AdsDemoPanel::promoPanel);
  r.Field("actionsPanel", &AdsDemoPanel::actionsPanel);
  r.Method("ShowIcons", &AdsDemoPanel::ShowIcons);
  r.Method("OnIconClick", &AdsDemoPanel::OnIconClick);
  r.Method("OnSingleIconClick", &AdsDemoPanel::OnSingleIconClick);
  r.Method("ToggleBanner", &AdsDemoPanel::ToggleBanner);
  r.Method("ShowTopToast", &AdsDemoPanel::ShowTopToast);
  r.Method("ShowBottomToast", &AdsDemoPanel::ShowBottomToast);
  r.Method("ShowRationaleDialog", &AdsDemoPanel::ShowRationaleDialog);
}

void AdsDemoPanel::Start() {
  LoadAds();
  ShowIcons();
  Arrange();
  RefreshStatus();
}

// As a level start does: both interstitials, then both rewarded ads.
void AdsDemoPanel::LoadAds() {
  AdsManager* m = AdsManager::Instance.get();
  if (!m) return;
  m->LoadAllAds();
  m->LoadDisplayRewardedAd();
  m->LoadVideoRewardedAds();
}

void AdsDemoPanel::ShowIcons() {
  const promoted::List& list = promoted::Current();
  // The slots' buttons and package names are passed in the same order, so that OpenSlot, given the
  // same three names in OnIconClick, resolves an index to the game shown there.
  promoted::ShowThreeSlots(
      list, {iconAdsButton1.get(), iconAdsButton2.get(), iconAdsButton3.get()},
      {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3}, SetRawIcon);
  promoted::ShowSingleIcon(list, iconAdsButton.get(), currentGamePackageName, SetRawIcon);
  // Update compares this with the list's size to notice new arrivals.
  iconsShown_ = list.size();
}

void AdsDemoPanel::OnIconClick(int i) {
  promoted::OpenSlot(
      i, {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3});
}

// The store page is opened before the refill, because the refill is handed the same
// currentGamePackageName and may put another game's name in it.
void AdsDemoPanel::OnSingleIconClick() {
  promoted::OpenStorePage(currentGamePackageName);
  promoted::ShowSingleIcon(promoted::Current(), iconAdsButton.get(), currentGamePackageName,
                           SetRawIcon);
}

void AdsDemoPanel::ToggleBanner() {
  AdsManager* m = AdsManager::Instance.get();
  if (!m) return;
  if (bannerOn_) {
    m->DestroyDisplayBannerAd();
  } else {
    m->LoadDisplayBannerAd();
  }
  // Records what was asked for, not whether a banner has arrived. It flips only when a manager
  // took the request, so the label doesn't change on a press that did nothing.
  bannerOn_ = !bannerOn_;
}

void AdsDemoPanel::ShowTopToast() {
  Toast::ShowMessage("Level Locked!", Toast::Position::top, Toast::Time::twoSecond);
}

void AdsDemoPanel::ShowBottomToast() {
  Toast::ShowMessage("Not Enough Credit!!", Toast::Position::bottom, Toast::Time::threeSecond);
}

// One holder object is created on the first press and kept in dialogHolder_; later presses find
// its dialog component and just set windowOpen again, so dialogs don't pile up.
void AdsDemoPanel::ShowRationaleDialog() {
  mb::GameObject* holder = dialogHolder_.get();
  if (!holder) {
    holder = mb::GameObject::Create("DemoPermissionsDialog");
    dialogHolder_ = holder;
  }
  auto* dialog = holder->GetComponent<PermissionsRationaleDialog>();
  if (!dialog) dialog = holder->AddComponent<PermissionsRationaleDialog>();
  dialog->windowOpen = true;
}

void AdsDemoPanel::Update() {
  if (promoted::Current().size() != iconsShown_) ShowIcons();
  // Each ad is used up by its show: load the next ones once it has gone.
  const bool adUp = mb::AdScreens::Current() != nullptr;
  // Acts only on the frame where an ad was up before and is gone now. Without the remembered
  // adWasUp_, the ads would be requested again on every frame without an ad on screen.
  if (adWasUp_ && !adUp) LoadAds();
  adWasUp_ = adUp;
  Arrange();
  RefreshStatus();
}

void AdsDemoPanel::Arrange() {
  // A square screen counts as landscape.
  const int portrait = mb::Screen::height() > mb::Screen::width() ? 1 : 0;
  if (portrait == arrangedFor_) return;
  mb::RectTransform* promo = promoPanel.get();
  mb::RectTransform* actions = actionsPanel.get();
  if (!promo || !actions) return;
  // Set only once both panels are known; marking it earlier would stop the retry on later frames
  // and leave the panels unplaced.
  arrangedFor_ = portrait;
  if (portrait) {
    // Stacked and centred on the screen, clear of the banner.
    const float stack = promo->size().y + kPanelGap + actions->size().y;
    // Offsets are negative because the anchor is the parent's top edge. With a parent 1920 high
    // and panels of 600 and 700, the stack is 1340, 580 is free and top is 290, so the second
    // panel sits at -930. At 1600 high half the free space is only 130, and kPortraitTop's 210
    // wins, as it does without a parent rect.
    mb::RectTransform* screen = promo->parentRect();
    const float free = screen ? screen->size().y - stack : 0;
    const float top = std::max(kPortraitTop, free * 0.5f);
    promo->setAnchors({0.5f, 1}, {0.5f, 1});
    promo->setAnchoredPosition({0, -top});
    actions->setAnchors({0.5f, 1}, {0.5f, 1});
    actions->setAnchoredPosition({0, -top - promo->size().y - kPanelGap});
  } else {
    // Each panel moves out by half its own width plus half the gap: a 600 wide panel goes 320 from
    // the centre line, which leaves 20 on its side if its pivot is centred.
    const float dx = (promo->size().x + kLandscapeSideGap) * 0.5f;
    promo->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    promo->setAnchoredPosition({-dx, kLandscapeTop});
    actions->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    actions->setAnchoredPosition({(actions->size().x + kLandscapeSideGap) * 0.5f, kLandscapeTop});
  }
}

void AdsDemoPanel::RefreshStatus() {
  if (mb::Text* label = bannerLabel.get()) label->text = bannerOn_ ? "Hide banner" : "Show banner";
  mb::Text* status = statusText.get();
  if (!status) return;
  AdsManager* m = AdsManager::Instance.get();
  if (!m) {
    status->text = "No advertising manager in this scene";
    return;
  }
  // An ad object that doesn't exist yet counts as not loaded, so the status shows "loading" for it
  // too.
  const bool displayInterstitial = m->DisplayInterstitial && m->DisplayInterstitial->IsLoaded();
  const bool videoInterstitial = m->VideoInterstitial && m->VideoInterstitial->ready();
  const bool videoRewarded = m->VideoRewarded && m->VideoRewarded->ready();
  const bool displayRewarded = m->DisplayRewarded && m->DisplayRewarded->IsLoaded();
  // The leading std::string makes each + a string concatenation; two plain character pointers
  // cannot be added.
  status->text = std::string("Interstitial:  display ") + Ready(displayInterstitial) +
                 "  \u00b7  video " + Ready(videoInterstitial) + "\nRewarded:  video " +
                 Ready(videoRewarded) + "  \u00b7  display " + Ready(displayRewarded) +
                 "\nAdsCounter " + std::to_string(m->AdsCounter) + "  \u00b7  unlocked level " +
                 std::to_string(PlayerPrefsManager::GetUnlockLevels()) +
                 "  \u00b7  promoted games " + std::to_string(m->downloadedDataList.size());
}
