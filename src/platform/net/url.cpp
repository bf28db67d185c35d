/*
 * Classifies addresses and turns file addresses into disk paths by examining their text. Scheme is
 * the root: IsHttp and IsFile compare its lower-case result, and the file functions start from
 * IsFile, so their later substr(5) skips exactly "file:". A refusal comes back as false, an empty
 * string or nullopt, without a reason.
 */
#include "platform/net/url.h"

#include <cctype>

#include "platform/core/paths.h"

namespace mb::url {

namespace {

// Matches whole segments between slashes: "a/../b" is caught, "a..b" and "..." are not.
bool HasDotDotSegment(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string Scheme(const std::string& address) {
  size_t colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char ch = static_cast<unsigned char>(address[i]);
    bool ok =
        std::isalpha(ch) || (i > 0 && (std::isdigit(ch) || ch == '+' || ch == '-' || ch == '.'));
    // A character that cannot stand in a scheme means the colon belongs to something else:
    // "icons/a:b" has no scheme.
    if (!ok) return "";
    scheme += char(std::tolower(ch));
  }
  return scheme;
}

bool IsWellFormed(const std::string& address) {
  if (address.empty()) return false;
  for (char c : address) {
    // Unsigned, so that bytes from 0x80 up (UTF-8 text) pass; as negative chars they would fall
    // below 0x20.
    unsigned char ch = static_cast<unsigned char>(c);
    if (ch <= 0x20 || ch == 0x7f) return false;
  }
  return true;
}

bool IsHttp(const std::string& address) {
  std::string s = Scheme(address);
  if (s != "http" && s != "https") return false;
  // For "http" this is 5: the slashes sit at 5 and 6, and the host starts at 7.
  size_t rest = s.size() + 1;
  // "http://host..." with a non-empty host.
  return address.compare(rest, 2, "//") == 0 && address.size() > rest + 2 &&
         address[rest + 2] != '/' && IsWellFormed(address);
}

bool IsFile(const std::string& address) { return Scheme(address) == "file"; }

std::optional<std::string> FilePath(const std::string& address) {
  if (!IsFile(address)) return std::nullopt;
  if (address.find('\0') != std::string::npos) return std::nullopt;
  std::string rest = address.substr(5);
  std::string path;
  if (rest.rfind("//", 0) == 0) {
    // file://host/path: only the local host.
    size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return std::nullopt;
    std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && host != "localhost") return std::nullopt;
    path = rest.substr(slash);
  } else if (!rest.empty() && rest[0] == '/') {
    path = rest;
  } else {
    if (rest.empty()) return std::nullopt;
    if (HasDotDotSegment(rest)) return std::nullopt;
    path = Paths::Asset(rest);
  }
  // Catches ".." in the two absolute forms, which have not been checked yet.
  if (HasDotDotSegment(path)) return std::nullopt;
  return path;
}

bool IsAssetFileAddress(const std::string& address) {
  if (!IsFile(address)) return false;
  std::string rest = address.substr(5);
  if (rest.empty() || rest[0] == '/' || HasDotDotSegment(rest)) return false;
  for (char c : rest) {
    // A space passes here, unlike in IsWellFormed and ResolveBesideFile.
    unsigned char ch = static_cast<unsigned char>(c);
    if (ch < 0x20 || ch == 0x7f || c == '\\') return false;
  }
  return true;
}

std::optional<std::string> ResolveBesideFile(const std::string& base, const std::string& link) {
  if (!IsFile(base) || link.empty()) return std::nullopt;
  if (!Scheme(link).empty() || link[0] == '/' || HasDotDotSegment(link)) return std::nullopt;
  for (char c : link) {
    unsigned char ch = static_cast<unsigned char>(c);
    if (ch <= 0x20 || ch == 0x7f || c == '\\' || c == '%' || c == '?' || c == '#') {
      return std::nullopt;
    }
  }
  size_t slash = base.rfind('/');
  size_t colon = base.find(':');
  // With no slash in the base, the folder is the bare scheme: "file:feed.json" and "a.png" give
  // "file:a.png".
  std::string folder = (slash == std::string::npos || slash < colon) ? base.substr(0, colon + 1)
                                                                     : base.substr(0, slash + 1);
  return folder + link;
}

}  // namespace mb::url
