/*
 * Backs a quit dialog whose Start fills the promoted icons and whose handlers quit, close the
 * dialog or open a promoted game. The three package name strings link the icon methods:
 * ShowQuitMenuIcon hands their addresses to the slot filler, and OnIconClick hands over the same
 * three to open a slot.
 */
#include "menus/quit_menu_handler.h"

#include "ads/promoted_icons.h"
#include "menus/menu_screen.h"
#include "platform/app/application.h"
#include "platform/loop/resources.h"

namespace {
constexpr const char* kButtonSfx = "DefaultButtonSfx";
}

void QuitMenuHandler::Reflect(mb::Reflector& r) {
  r.Field("currentGamePackageName1", &QuitMenuHandler::currentGamePackageName1);
  r.Field("currentGamePackageName2", &QuitMenuHandler::currentGamePackageName2);
  r.Field("currentGamePackageName3", &QuitMenuHandler::currentGamePackageName3);
  r.Field("iconAdsButton1", &QuitMenuHandler::iconAdsButton1);
  r.Field("iconAdsButton2", &QuitMenuHandler::iconAdsButton2);
  r.Field("iconAdsButton3", &QuitMenuHandler::iconAdsButton3);
  r.Method("QuitButton", &QuitMenuHandler::QuitButton);
  r.Method("CancelButton", &QuitMenuHandler::CancelButton);
  r.Method("ShowQuitMenuIcon", &QuitMenuHandler::ShowQuitMenuIcon);
  r.Method("OnIconClick", &QuitMenuHandler::OnIconClick);
}

void QuitMenuHandler::Start() {
  ShowQuitMenuIcon();
  menus::PlaySfx("CoinCollectedSound");
}

void QuitMenuHandler::QuitButton() {
  mb::Resources::UnloadUnused();
  menus::PlaySfx(kButtonSfx);
  mb::Application::Quit();
}

void QuitMenuHandler::CancelButton() {
  mb::Resources::UnloadUnused();
  // The sound call that follows uses no member of this dialog, so it does not depend on the screen
  // still being there.
  menus::DestroyScreen(*this);
  menus::PlaySfx(kButtonSfx);
}

void QuitMenuHandler::ShowQuitMenuIcon() {
  // Icons and names are parallel lists, and OnIconClick passes the names in this same order.
  promoted::ShowThreeSlots(
      promoted::Current(), {iconAdsButton1.get(), iconAdsButton2.get(), iconAdsButton3.get()},
      {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3},
      menus::SetRawIcon);
}

void QuitMenuHandler::OnIconClick(int i) {
  menus::PlaySfx(kButtonSfx);
  promoted::OpenSlot(
      i, {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3});
}
