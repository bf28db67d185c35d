#include "menus/menus_types.h"

#include "ads/ads_manager.h"
#include "menus/ads_demo_panel.h"
#include "menus/permissions_rationale_dialog.h"
#include "toast/toast.h"

void RegisterMenusTypes() {
  RegisterToastTypes();
  RegisterAdsTypes();  // the screens talk to the advertising manager
  (void)PermissionsRationaleDialog::StaticType();
  (void)AdsDemoPanel::StaticType();
}
