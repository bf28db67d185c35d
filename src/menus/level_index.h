// Internal: the names level buttons and level objects carry, read back as numbers.
#pragma once

#include <optional>
#include <string_view>

namespace menus {

// The whole of `name` as a decimal integer (an optional leading minus), or nothing: "12" -> 12,
// "-1" -> -1, "", "1a", " 1" and numbers beyond 32 bits -> nothing.
std::optional<int> ParseWholeNumber(std::string_view name);

}  // namespace menus
