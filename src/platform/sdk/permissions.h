// Stand-in for the platform permission service. On desktops (and in this stand-in on phones)
// every permission is granted, unless the setting PermissionsDenied is true; then requests are
// refused, except that the request numbered PermissionGrantOnRequest (1-based; 0 = never)
// grants it, so the rationale dialog can be seen, tested and got rid of by hand.
#pragma once

#include <string>

namespace mb {

class Permission {
 public:
  static constexpr const char* ExternalStorageWrite = "android.permission.WRITE_EXTERNAL_STORAGE";

  static bool HasUserAuthorizedPermission(const std::string& permission);
  static void RequestUserPermission(const std::string& permission);
  // Requests made for `permission` since start (or Reset).
  static int requestCount(const std::string& permission);
  static void Reset();
};

}  // namespace mb
