/*
 * Draws a centred modal window on each GUI pass while windowOpen is set; the window's callback
 * draws the text and the buttons, and "Yes" clears that flag.
 */
#include "menus/permissions_rationale_dialog.h"

#include "platform/core/screen.h"
#include "platform/sdk/permissions.h"
#include "platform/ui/imgui/gui.h"

void PermissionsRationaleDialog::Reflect(mb::Reflector& r) {
  r.Field("windowOpen", &PermissionsRationaleDialog::windowOpen);
}

mb::Rect PermissionsRationaleDialog::WindowRect(int screenWidth, int screenHeight) {
  // Each term is halved as an integer, so a width of 1081 gives 540 - 400 = 140.
  const int x = screenWidth / 2 - kDialogWidth / 2;
  const int y = screenHeight / 2 - kDialogHeight / 2;
  return {float(x), float(y), float(kDialogWidth), float(kDialogHeight)};
}

void PermissionsRationaleDialog::OnGUI() {
  if (!windowOpen) return;
  mb::GUI::ModalWindow(kWindowId, WindowRect(mb::Screen::width(), mb::Screen::height()), kTitle,
                       [this](int id) { DoMyWindow(id); });
}

void PermissionsRationaleDialog::DoMyWindow(int windowID) {
  (void)windowID;
  constexpr float w = kDialogWidth, h = kDialogHeight;
  mb::GUI::Label({10, 20, w - 20, h - 50}, kMessage);
  // "No" leaves the window up: the player may read the reason again.
  (void)mb::GUI::Button({10, h - 30, 100, 20}, "No");
  // Coordinates count from the window's corner: with w = 800 the button spans x = 690 to 790.
  if (mb::GUI::Button({w - 110, h - 30, 100, 20}, "Yes")) {
    mb::Permission::RequestUserPermission(mb::Permission::ExternalStorageWrite);
    windowOpen = false;
  }
}
