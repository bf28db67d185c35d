// A UI test: the engine fixture plus the UI, input and a known screen size, and helpers to
// touch the screen the way the window would.
#pragma once

#include <string>

#include "engine_fixture.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ride_player.h"
#include "platform/ui/ui_core.h"
#include "platform/ui/ui_system.h"

namespace mb::test {

class UITest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterUITypes();
    InitInput();
    InitUI();
    RidePlayer::Init();
    Input::Reset();
    detail::UICore::Get().ForgetPointers();
    Screen::Set(1920, 1080);
  }
  void TearDown() override {
    RidePlayer::Stop();
    Input::Reset();
    EngineTest::TearDown();
    Screen::Set(1280, 720);
  }

  static GameObject* Obj(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  static RectTransform* RT(const std::string& path) {
    GameObject* o = Obj(path);
    return o ? o->GetComponent<RectTransform>() : nullptr;
  }
  static Vector2 Centre(const std::string& path) {
    RectTransform* rt = RT(path);
    return rt ? rt->ScreenRect().center() : Vector2(-1);
  }
  // A finger: down, moves and up in separate frames, as the window would report them.
  static void Down(int finger, const Vector2& p) {
    Input::InjectTouch(finger, TouchPhase::Began, p);
    Tick();
  }
  static void MoveTo(int finger, const Vector2& p) {
    Input::InjectTouch(finger, TouchPhase::Moved, p);
    Tick();
  }
  static void Up(int finger, const Vector2& p) {
    Input::InjectTouch(finger, TouchPhase::Ended, p);
    Tick();
  }
  static void Tap(const Vector2& p, int finger = 0) {
    Down(finger, p);
    Up(finger, p);
  }
};

}  // namespace mb::test
