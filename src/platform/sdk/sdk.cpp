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

void Sdk::ResetForTests() {
  DisplayAds::Reset();
  VideoAds::Reset();
  AdScreens::Reset();
  sdk_detail::SdkClock::Get().Reset();
  Analytics::service().Reset();
  Permission::Reset();
  ResetHouseGames();
}

}  // namespace mb
