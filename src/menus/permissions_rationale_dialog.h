// PermissionsRationaleDialog: a modal window in the immediate-mode GUI pass that explains why
// the game asks for the external-storage permission and offers to ask again. AdsManager
// attaches one to its dialog holder while the permission is missing (it finds this type by name
// and reads `windowOpen`), and attaches a new open one after "Yes" until the permission is
// granted.
//
// The window is kDialogWidth x kDialogHeight screen pixels, centred with whole-pixel halvings:
// x = width / 2 - 400, y = height / 2 - 200 (integer division first), top-left origin as the
// GUI counts. "No" does nothing; "Yes" asks for the permission again and closes the window.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/rect.h"

class PermissionsRationaleDialog : public mb::Component {
  MB_COMPONENT(PermissionsRationaleDialog)
 public:
  static void Reflect(mb::Reflector& r);

  static constexpr int kDialogWidth = 800;   // screen pixels
  static constexpr int kDialogHeight = 400;  // screen pixels
  static constexpr int kWindowId = 0;
  static constexpr const char* kTitle = "Permissions Request Dialog";
  static constexpr const char* kMessage = "Please let me use the External Storage.";

  bool windowOpen = true;

  // Where the window goes on a screen of that many pixels.
  static mb::Rect WindowRect(int screenWidth, int screenHeight);

  void OnGUI() override;
  // The window's contents and its buttons.
  void DoMyWindow(int windowID);
};
