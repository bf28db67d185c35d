// The SDK stand-ins as a whole.
#pragma once

namespace mb {

class Sdk {
 public:
  // Puts every stand-in back to process start: SDKs uninitialised, no ads loaded or shown,
  // pending answers dropped, permission requests forgotten (tests, between runs).
  static void ResetForTests();
};

}  // namespace mb
