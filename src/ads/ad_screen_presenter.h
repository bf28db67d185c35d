// AdScreenPresenter: draws what the stand-in ad SDKs put up (platform/sdk/ad_screen.h) with our
// UI, on its own root canvas above every other one, and turns the player's taps into the
// screen's Close() and Skip(). It sits on the AdsManager template, so it lives as long as the
// manager and draws in every scene.
//
//   interstitial   full screen: the promoted game's card (icon, title, tag line, rating, a
//                  "PLAY FREE" button); a countdown in the top-right corner until the close
//                  button takes its place.
//   rewarded video full screen: a playing "video" of the promoted game, its progress bar, a
//                  "Reward in N" countdown and a Skip button (skipping earns nothing).
//   banner         the standard 320 x 50 banner (960 x 150 canvas units) at the top centre
//                  while BannerView::Visible() says so.
//
// The games promoted are the studio's own, as the promotion feed lists them: the icon is the
// one downloaded for that package (AdsManager::downloadedDataList), and without it a drawn
// stand-in picture. The install buttons open the game's store page. Everything runs on
// unscaled time, so ads play through a paused game; while a full-screen ad is up, presses stop
// at it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace mb {
class AdScreen;
class BannerView;
class GameObject;
class Texture;
}  // namespace mb

class AdScreenPresenter : public mb::Component {
  MB_COMPONENT(AdScreenPresenter)
 public:
  static void Reflect(mb::Reflector& r);

  int sortingOrder = 32000;    // above the toasts (31000) and every screen of the game
  float fadeInSeconds = 0.2f;  // unscaled seconds for a full-screen ad to appear

  // The player's buttons.
  void CloseAd();
  void SkipAd();
  void InstallAd();   // the full-screen ad's game
  void OpenBanner();  // the banner's game

  // The canvas drawn (tests, tools); null before Awake.
  mb::GameObject* canvasObject() const { return canvas_.get(); }

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void Build();
  void ShowAd(const mb::AdScreen& screen);
  void UpdateInterstitial(const mb::AdScreen& screen, float shownSeconds);
  void UpdateVideo(const mb::AdScreen& screen, float shownSeconds);
  void UpdateBanner();
  void FitToScreen(const std::string& path, float width, float height);
  // Puts the promoted game's icon (or the stand-in picture) into the element at `path`.
  void SetGamePicture(const std::string& path, const std::string& package);
  mb::GameObject* Part(const std::string& path) const;

  mb::Ref<mb::GameObject> canvas_;
  const mb::AdScreen* shown_ = nullptr;  // compared only, never read: the SDK owns it
  float shownElapsed_ = 0;               // its elapsed time last frame (a drop means a new ad)
  float shownSince_ = 0;                 // unscaled time it appeared
  std::string adPackage_;
  const mb::BannerView* banner_ = nullptr;
  std::string bannerHeadline_;
  std::string bannerPackage_;
  std::map<std::string, std::shared_ptr<mb::Texture>> iconOf_;  // by package, once downloaded
};
