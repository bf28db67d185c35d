// The game-services fixture with the advertising settings: quick ads and the ad unit ids.
#pragma once

#include "ads/ads_manager.h"
#include "game_services_fixture.h"
#include "platform/core/settings.h"
#include "platform/loop/resources.h"
#include "platform/ui/ui_system.h"
#include "toast/toast.h"

namespace ads_test {

class AdsTest : public mb::test::GameServicesTest {
 protected:
  void SetUp() override {
    GameServicesTest::SetUp();
    mb::Settings::Set("AnalyticsKey", "AB12CD34EF56GH78IJ90");
    mb::Settings::Set("VideoAdsGameId", "1234567");
    mb::Settings::Set("DisplayInterstitialId", "unit-interstitial");
    mb::Settings::Set("DisplayBannerId", "unit-banner");
    mb::Settings::Set("DisplayRewardedId", "unit-rewarded");
    mb::Settings::Set("AdsInterstitialCloseDelaySeconds", "0");
    mb::Settings::Set("AdsRewardedVideoSeconds", "0.5");
    // Not the program's whole list: the screens of other folders are stand-ins registered under
    // their real names (screen_stand_ins.h).
    mb::RegisterUITypes();
    RegisterToastTypes();
    RegisterAdsTypes();
  }

  // The manager as the boot scene makes it: from its template, then one frame for Start.
  AdsManager* MakeManager() {
    mb::GameObject* t = mb::Resources::Load("AdsManager");
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    mb::GameObject* o = mb::Instantiate(t);
    Tick();
    return o->GetComponent<AdsManager>();
  }
};

}  // namespace ads_test
