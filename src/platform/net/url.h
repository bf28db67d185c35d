// Small helpers for addresses: which scheme, whether a link may be followed, where a file
// address points.
#pragma once

#include <optional>
#include <string>

namespace mb::url {

// Lower-case scheme before the first ':' ("http", "file"...), or empty when there is none.
std::string Scheme(const std::string& address);
bool IsHttp(const std::string& address);  // http or https, with a host
bool IsFile(const std::string& address);  // file:
// The disk path of a file address: "file:///abs/path" -> "/abs/path", "file:rel/path" -> the
// asset folder's rel/path. Null for anything else, for other hosts than "localhost", and for
// paths with a ".." segment or a NUL byte.
std::optional<std::string> FilePath(const std::string& address);
// True for "file:relative/path" with no "..": an address inside the asset folder, as settings
// may give them. Absolute, "file://" and ".." addresses are false.
bool IsAssetFileAddress(const std::string& address);
// Resolves `link` beside the file address `base` ("file:promo/feed.json" + "icons/a.png" ->
// "file:promo/icons/a.png"). Only plain relative paths are accepted: no scheme, no leading '/',
// no ".." segment, no backslash or '%'. Null otherwise.
std::optional<std::string> ResolveBesideFile(const std::string& base, const std::string& link);
// True when `address` has no control characters or spaces (what a request may be sent for).
bool IsWellFormed(const std::string& address);

}  // namespace mb::url
