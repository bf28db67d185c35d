/*
 * Reads a name as an int in one strict pass that neither throws nor depends on the locale.
 */
#include "menus/level_index.h"

#include <charconv>

namespace menus {

std::optional<int> ParseWholeNumber(std::string_view name) {
  if (name.empty()) return std::nullopt;
  int value = 0;
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(name.data(), end, value);
  // from_chars accepts "1a" as 1 and stops at the letter; comparing ptr with the end rejects it.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace menus
