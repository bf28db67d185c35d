#include "menus/menus_types.h"

#include "menus/ads_demo_panel.h"
#include "menus/permissions_rationale_dialog.h"

void RegisterMenusTypes() {
  (void)PermissionsRationaleDialog::StaticType();
  (void)AdsDemoPanel::StaticType();
}
