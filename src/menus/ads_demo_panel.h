// AdsDemoPanel: the screen of assets/scenes/ads_demo.json, where every piece of the advertising
// flow can be tried by hand or in a ride: three promoted-icon slots and one single icon (the
// screens' two rules), buttons that show an interstitial, each kind of rewarded video, the
// banner, a toast at the top and at the bottom, and the permission rationale dialog, and a
// status line of what is loaded.
//
// Unlike the game's screens, the demo refills its icons whenever another one arrives and loads
// the ads again after each one closes, so that it can be tried again and again. The ad buttons
// bind straight to the AdsManager's operations in the scene file; this component carries the
// rest.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace mb {
class RectTransform;
class Text;
}  // namespace mb

class AdsDemoPanel : public mb::Component {
  MB_COMPONENT(AdsDemoPanel)
 public:
  static void Reflect(mb::Reflector& r);

  // Three-slot rule.
  std::string currentGamePackageName1, currentGamePackageName2, currentGamePackageName3;
  mb::Ref<mb::GameObject> iconAdsButton1, iconAdsButton2, iconAdsButton3;
  // Single-icon rule.
  mb::Ref<mb::GameObject> iconAdsButton;
  std::string currentGamePackageName;
  // What the status line shows, and the banner button's label.
  mb::Ref<mb::Text> statusText;
  mb::Ref<mb::Text> bannerLabel;
  // The two halves of the screen: stacked on portrait screens, side by side on landscape ones.
  mb::Ref<mb::RectTransform> promoPanel;
  mb::Ref<mb::RectTransform> actionsPanel;

  void ShowIcons();
  void OnIconClick(int i);
  void OnSingleIconClick();
  void ToggleBanner();
  void ShowTopToast();
  void ShowBottomToast();
  void ShowRationaleDialog();

  void Start() override;
  void Update() override;

 private:
  void LoadAds();
  void Arrange();
  void RefreshStatus();

  size_t iconsShown_ = 0;
  bool adWasUp_ = false;
  bool bannerOn_ = false;
  int arrangedFor_ = -1;  // 1 portrait, 0 landscape, -1 not yet
  mb::Ref<mb::GameObject> dialogHolder_;
};
