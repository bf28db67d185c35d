/*
 * Turns store names, keys and 32-bit integers into text that local storage can hold, and reads the
 * integers back. ItemName runs both of its parts through EscapeKey, and DecodeValue checks text
 * that EncodeValue or a person may have written. No state is kept between calls.
 */
#include "platform/store/stored_text.h"

#include <cstdio>
#include <limits>

namespace mb::stored_text {

std::string EscapeKey(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  // Unsigned matters: a signed byte such as 0xE9 would widen to a negative int and print as
  // FFFFFFE9, cut short by buf.
  for (unsigned char c : key) {
    if (c > 0x20 && c < 0x7f && c != '%' && c != ':') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string ItemName(const std::string& storeName, const std::string& key) {
  // With ":" escaped in both parts the separators stay unambiguous: "a:b" and "c" give a%3Ab:c,
  // while "a" and "b:c" give a:b%3Ac.
  return "motorbike.prefs:" + EscapeKey(storeName) + ":" + EscapeKey(key);
}

std::string EncodeValue(int32_t value) { return std::to_string(value); }

Decoded DecodeValue(const std::string& text) {
  constexpr size_t kShown = 40;  // enough to recognise a hand edit
  auto notInteger = [&] {
    std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return Decoded{std::nullopt, "value \"" + shown + "\" is not an integer; reading it as absent"};
  };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Empty text and a lone sign both end here.
  if (i == text.size()) return notInteger();
  // Accumulate with a ceiling far above the 32-bit range so long digit runs cannot overflow.
  constexpr int64_t kCeiling = int64_t(1) << 40;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return notInteger();
    if (magnitude < kCeiling) magnitude = magnitude * 10 + (c - '0');
  }
  int64_t raw = negative ? -magnitude : magnitude;
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (raw < kMin || raw > kMax) {
    int32_t clamped =
        raw < kMin ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    // Just a sign and digits can get this far, so the text needs no masking as in notInteger.
    return {clamped, "value " + text.substr(0, kShown) + " is outside the 32-bit range; reading " +
                         std::to_string(clamped)};
  }
  return {static_cast<int32_t>(raw), ""};
}

}  // namespace mb::stored_text
