// The SDK stand-ins as a whole.
#pragma once

#include <vector>

#include "platform/core/settings.h"

namespace mb {

class Sdk {
 public:
  // Installs the stand-ins' clock (their timers on real time) in its row of the engine's system
  // table (idempotent): without it no load, show or answer ever completes.
  static void Init();
  // Puts every stand-in back to process start: SDKs uninitialised, no ads loaded or shown,
  // pending answers dropped, permission requests forgotten (tests, between runs).
  static void ResetForTests();
  // The stand-ins' settings: fill rates and latencies of the ad SDKs, the ad screens' lengths
  // and viewer, the permission service's answers.
  static const std::vector<SettingDecl>& Settings();
};

}  // namespace mb
