// A menus test: the engine fixture with the UI, input, the SDK stand-ins, game state and a
// store-less progress, a portrait phone screen, and helpers to find and tap UI objects.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ads/ads_manager.h"
#include "engine_fixture.h"
#include "game/constants.h"
#include "menus/menus_types.h"
#include "platform/app/application.h"
#include "platform/core/screen.h"
#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/net/http.h"
#include "platform/scene/game_object.h"
#include "platform/sdk/sdk.h"
#include "platform/store/pref_store.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"
#include "toast/toast.h"

namespace menus_test {

class MenusTest : public mb::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mb::Settings::Clear();
    mb::Settings::Set("PackageName", "com.toycity.policebike");
    mb::Settings::Set("StoreDetailsUrlPrefix", "https://store.example/details?id=");
    mb::Settings::Set("DisplayAdsLatencySeconds", "0");
    mb::Settings::Set("VideoAdsLatencySeconds", "0");
    mb::Settings::Set("PromotionFeedUrl", "");  // no feed unless a test names one
    mb::Sdk::ResetForTests();
    mb::PrefStore::SetMain(nullptr);
    Constants::ResetForTests();
    mb::Application::ClearOpenedUrls();
    mb::RegisterUITypes();
    RegisterToastTypes();
    RegisterAdsTypes();
    RegisterMenusTypes();
    mb::InitInput();
    mb::InitUI();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::Screen::Set(1080, 1920);
  }
  void TearDown() override {
    mb::Http::AbortAll();
    mb::Input::Reset();
    EngineTest::TearDown();
    mb::Sdk::ResetForTests();
    mb::Settings::Clear();
    mb::Screen::Set(1280, 720);
  }

  static mb::GameObject* Obj(const std::string& path) {
    mb::GameObject* o = mb::GameObject::Find(path);
    EXPECT_NE(o, nullptr) << "no active object " << path;
    return o;
  }
  static mb::Rect ScreenRect(const std::string& path) {
    mb::GameObject* o = Obj(path);
    auto* rt = o ? o->GetComponent<mb::RectTransform>() : nullptr;
    return rt ? rt->ScreenRect() : mb::Rect();
  }
  // A finger taps the centre of `path`, down in one frame and up in the next.
  static void Tap(const std::string& path) {
    mb::Vector2 p = ScreenRect(path).center();
    mb::Input::InjectTouch(0, mb::TouchPhase::Began, p);
    Tick();
    mb::Input::InjectTouch(0, mb::TouchPhase::Ended, p);
    Tick();
  }
};

}  // namespace menus_test
