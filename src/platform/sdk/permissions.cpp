/*
 * Answers permission checks from settings and a per-permission count of requests. A request raises
 * the count and may record a grant, which later checks look up while PermissionsDenied is on.
 */
#include "platform/sdk/permissions.h"

#include <map>
#include <set>

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace mb {

namespace {
struct PermissionState {
  std::map<std::string, int> requests;
  std::set<std::string> grantedOnRequest;
};
PermissionState& State() {
  static PermissionState s;
  return s;
}
}  // namespace

bool Permission::HasUserAuthorizedPermission(const std::string& permission) {
  if (!Settings::GetBool("PermissionsDenied", false)) return true;
  return State().grantedOnRequest.count(permission) > 0;
}

void Permission::RequestUserPermission(const std::string& permission) {
  PermissionState& s = State();
  int n = ++s.requests[permission];
  int grantOn = Settings::GetInt("PermissionGrantOnRequest", 0);
  // With the setting at 2, the first request is refused and the second is granted. The grant then
  // holds until Reset, whatever further requests are made.
  if (grantOn > 0 && n >= grantOn) s.grantedOnRequest.insert(permission);
  Log::Info("permission requested: " + permission +
            (HasUserAuthorizedPermission(permission) ? " (granted)" : " (refused)"));
}

int Permission::requestCount(const std::string& permission) {
  auto& r = State().requests;
  auto it = r.find(permission);
  return it == r.end() ? 0 : it->second;
}

void Permission::Reset() {
  State().requests.clear();
  State().grantedOnRequest.clear();
}

}  // namespace mb
