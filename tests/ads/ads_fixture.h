// A clean engine, SDK stand-ins, game state and progress store per test, quick ad settings, and
// small stand-ins for the screens the advertising manager calls into.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "ads/ads_manager.h"
#include "engine_fixture.h"
#include "game/constants.h"
#include "platform/app/application.h"
#include "platform/core/settings.h"
#include "platform/net/http.h"
#include "platform/sdk/sdk.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "toast/toast.h"

namespace ads_test {

class AdsTest : public mb::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mb::Settings::Clear();
    mb::Settings::Set("PackageName", "com.toycity.policebike");
    mb::Settings::Set("StoreDetailsUrlPrefix", "https://store.example/details?id=");
    mb::Settings::Set("AnalyticsKey", "AB12CD34EF56GH78IJ90");
    mb::Settings::Set("VideoAdsGameId", "1234567");
    mb::Settings::Set("DisplayInterstitialId", "unit-interstitial");
    mb::Settings::Set("DisplayBannerId", "unit-banner");
    mb::Settings::Set("DisplayRewardedId", "unit-rewarded");
    mb::Settings::Set("DisplayAdsLatencySeconds", "0");
    mb::Settings::Set("VideoAdsLatencySeconds", "0");
    mb::Settings::Set("AdsInterstitialCloseDelaySeconds", "0");
    mb::Settings::Set("AdsRewardedVideoSeconds", "0.5");
    mb::Settings::Set("PromotionFeedUrl", "");  // no feed unless a test serves one
    mb::Sdk::ResetForTests();
    mb::PrefStore::SetMain(nullptr);
    Constants::ResetForTests();
    mb::Application::ClearOpenedUrls();
    mb::RegisterUITypes();
    RegisterToastTypes();
    RegisterAdsTypes();
  }
  void TearDown() override {
    mb::Http::AbortAll();
    EngineTest::TearDown();
    mb::Sdk::ResetForTests();
    mb::Settings::Clear();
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
