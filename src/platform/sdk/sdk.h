// The SDK stand-ins as a whole.
#pragma once

namespace mb {

class Sdk {
 public:
  // Installs the stand-ins' clock (their timers on real time) in its row of the engine's system
  // table (idempotent): without it no load, show or answer ever completes.
  static void Init();
  // Puts every stand-in back to process start: SDKs uninitialised, no ads loaded or shown,
  // pending answers dropped, permission requests forgotten (tests, between runs).
  static void ResetForTests();
};

}  // namespace mb
