// One record of calls for the components that stand in for game code in tests: each writes a
// line per call ("A.Start", "Handlers:Steer -100") and a test compares the lines in order.
// Tests clear it before the part they check.
#pragma once

#include <string>
#include <vector>

namespace mb::test {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace mb::test
