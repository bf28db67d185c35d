// What a shown advertisement puts on the screen, as state the UI draws and the player acts on:
// an interstitial whose close button appears after a few seconds, or a rewarded "video" with a
// countdown and a skip button. Both stand-in SDKs show their ads through here, one at a time.
//
// Settings: AdsInterstitialCloseDelaySeconds (3), AdsRewardedVideoSeconds (5), and AdsViewer:
// "player" (default: wait for taps), "watch" (close interstitials as soon as possible, let
// videos run out) or "skip" (skip videos at once): headless runs and demos have no player.
// Screens run on unscaled time, so a paused game still sees its ad through.
//
// A full-screen ad pauses the app while it is up, as a phone pauses an app under a real SDK's
// ad (Time::setAppPaused): the game under it (a level just loaded, its clock, the physics)
// waits for the player instead of running out behind the ad. The time scale game code set
// before or during the ad is in force again when it closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mb {

enum class AdScreenKind { Interstitial, RewardedVideo };
enum class AdScreenOutcome { Showing, Closed, Skipped, Finished };

class AdScreen {
 public:
  AdScreenKind kind() const { return kind_; }
  // Which SDK showed it ("display" or "video") and for which unit or placement id.
  const std::string& network() const { return network_; }
  const std::string& unitId() const { return unitId_; }
  // The studio game the ad promotes (title and tag line to draw).
  const std::string& headline() const { return headline_; }
  const std::string& tagline() const { return tagline_; }
  // Its store package identifier, for the icon and the install button.
  const std::string& package() const { return package_; }

  float elapsedSeconds() const { return elapsed_; }
  // Rewarded video: seconds left of the countdown; 0 for interstitials.
  float secondsLeft() const;
  // Interstitial: the close button is there once the delay has passed.
  bool canClose() const;
  // Interstitial: seconds until the close button appears (0 once it is there).
  float secondsUntilClose() const;
  // Rewarded video: the skip button is there while it runs.
  bool canSkip() const;
  AdScreenOutcome outcome() const { return outcome_; }

  // The player's buttons. Ignored when the button is not there.
  void Close();
  void Skip();

  // SDK use.
  AdScreen(AdScreenKind kind, std::string network, std::string unitId,
           std::function<void(AdScreenOutcome)> onEnd);
  void Advance(float seconds);

 private:
  void End(AdScreenOutcome outcome);

  AdScreenKind kind_;
  std::string network_;
  std::string unitId_;
  std::string headline_;
  std::string tagline_;
  std::string package_;
  float elapsed_ = 0;        // seconds, unscaled
  float lengthSeconds_ = 5;  // rewarded video length
  float closeDelaySeconds_ = 3;
  AdScreenOutcome outcome_ = AdScreenOutcome::Showing;
  std::function<void(AdScreenOutcome)> onEnd_;
};

class AdScreens {
 public:
  // The ad on the screen, or null.
  static AdScreen* Current();
  // Puts `screen` up; false when another ad is showing.
  static bool Show(std::shared_ptr<AdScreen> screen);
  // Advances the screen by `seconds` of real time and applies the AdsViewer setting.
  static void Advance(float seconds);
  static void Reset();
};

}  // namespace mb
