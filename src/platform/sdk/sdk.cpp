#include "platform/sdk/sdk.h"

#include "platform/sdk/ad_screen.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/display_ads.h"
#include "platform/sdk/house_games.h"
#include "platform/sdk/permissions.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/sdk/video_ads.h"

namespace mb {

void Sdk::Init() { Engine::Get().Install(SystemId::SdkClock, &sdk_detail::SdkClock::Get()); }

const std::vector<SettingDecl>& Sdk::Settings() {
  // Defaults as the stand-ins read them when a setting is missing.
  static const std::vector<SettingDecl> settings = {
      {"DisplayAdsFill", SettingKind::Rate, "always"},
      {"VideoAdsFill", SettingKind::Rate, "always"},
      {"DisplayAdsLatencySeconds", SettingKind::Float, "1", 0, 60},
      {"VideoAdsLatencySeconds", SettingKind::Float, "1", 0, 60},
      {"VideoAdsShowFails", SettingKind::Bool, "false"},
      {"AdsRewardedVideoSeconds", SettingKind::Float, "5", 0, 600},
      {"AdsInterstitialCloseDelaySeconds", SettingKind::Float, "3", 0, 600},
      {"AdsViewer", SettingKind::Choice, "player", 0, 0, "player, watch, skip"},
      {"PermissionsDenied", SettingKind::Bool, "false"},
      {"PermissionGrantOnRequest", SettingKind::Int, "0", 0, 1000},
  };
  return settings;
}

void Sdk::ResetForTests() {
  // Goes first because it waits for queued callbacks, so their handlers run before the screens,
  // clock and other services are reset.
  DisplayAds::Reset();
  VideoAds::Reset();
  AdScreens::Reset();
  sdk_detail::SdkClock::Get().Reset();
  Analytics::service().Reset();
  Permission::Reset();
  ResetHouseGames();
}

}  // namespace mb
