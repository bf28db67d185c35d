// The engine fixture plus the outside world the game's managers and screens talk to, reset per
// test: settings (the store identity and instant ad loads), the SDK stand-ins, a store-less
// progress, game state, the record of opened addresses, and no HTTP left running.
#pragma once

#include "engine_fixture.h"
#include "platform/app/application.h"
#include "platform/core/settings.h"
#include "platform/net/http.h"
#include "platform/sdk/sdk.h"
#include "platform/store/pref_store.h"
#include "state/constants.h"

namespace mb::test {

class GameServicesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Settings::Clear();
    Settings::Set("PackageName", "com.toycity.policebike");
    Settings::Set("StoreDetailsUrlPrefix", "https://store.example/details?id=");
    Settings::Set("DisplayAdsLatencySeconds", "0");
    Settings::Set("VideoAdsLatencySeconds", "0");
    Settings::Set("PromotionFeedUrl", "");  // no feed unless a test serves one
    Sdk::Init();
    Http::Init();
    Sdk::ResetForTests();
    PrefStore::SetMain(nullptr);
    Constants::ResetForTests();
    Application::ClearOpenedUrls();
  }
  void TearDown() override {
    Http::AbortAll();
    EngineTest::TearDown();
    Sdk::ResetForTests();
    Settings::Clear();
  }
};

}  // namespace mb::test
