// How the browser build keeps integers in the page's local storage, whose keys and values are
// text: the item name is a prefix for the store plus the key with every byte that is not plain
// printable ASCII (and "%", ":") written as %XX, so that any key bytes survive the trip through
// JavaScript strings; the value is the decimal number. Shared by the browser store and its tests
// (which run in the desktop build as well).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mb::stored_text {

// "motorbike.prefs:" + store name + ":" + escaped key.
std::string ItemName(const std::string& storeName, const std::string& key);
std::string EscapeKey(const std::string& key);

struct Decoded {
  std::optional<int32_t> value;  // nullopt: read as absent
  std::string warning;           // why the text was not read as it stood; empty when it was
};
// A stored value: a decimal integer with an optional sign and nothing else. One outside the
// 32-bit range reads clamped; anything else reads as absent; both come with a warning.
Decoded DecodeValue(const std::string& text);
std::string EncodeValue(int32_t value);

}  // namespace mb::stored_text
