// A menus test: the game-services fixture with the UI, input, a portrait phone screen, and
// helpers to find and tap UI objects.
#pragma once

#include <string>

#include "ads/ads_manager.h"
#include "app/register_types.h"
#include "audio/audio_types.h"
#include "game/game_types.h"
#include "game_services_fixture.h"
#include "menus/menus_types.h"
#include "platform/audio/audio_system.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"
#include "toast/toast.h"

namespace menus_test {

class MenusTest : public mb::test::GameServicesTest {
 protected:
  void SetUp() override {
    GameServicesTest::SetUp();
    // As the program sets up: every type, every system in its row of the table.
    mb::RegisterAllTypes();
    mb::InitSystems();
    mb::Input::Reset();
    mb::detail::UICore::Get().ForgetPointers();
    mb::Screen::Set(1080, 1920);
  }
  void TearDown() override {
    mb::Input::Reset();
    GameServicesTest::TearDown();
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
