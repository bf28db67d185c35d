/*
 * Keeps the game's settings as text in one process-wide map and checks them against a table of
 * accepted values. A base file replaces the whole map and also declares which extra names are
 * known; later files and single values are laid over it, so the base file has to be loaded first.
 * Files are read into a temporary map and reach the shared one only when every entry passes.
 * Values stay text until a typed getter parses them, with the same parsers the checks use, and a
 * getter falls back to the caller's default when the text is absent or does not parse.
 */
#include "platform/core/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace mb {

namespace {

// Allocated once and never freed, so settings can still be read while other static objects are
// being destroyed at exit.
std::map<std::string, std::string>& Values() {
  static auto* values = new std::map<std::string, std::string>();
  return *values;
}

// Names declared by the base file (LoadFile), on top of the table below.
std::set<std::string>& DeclaredNames() {
  static auto* names = new std::set<std::string>();
  return *names;
}

// The settings this program reads, with the values each accepts. A name missing here but
// present in the shipped file is still known; it is taken as free text.
enum class Kind { Text, Bool, Int, Float, Choice, Rate };
// Both limits are doubles so that one pair serves Int and Float. Choice rows pass 0, 0 only to
// reach the word list after them.
struct SettingRule {
  const char* name;
  Kind kind;
  double min = 0, max = 0;   // Int and Float, inclusive
  const char* choices = "";  // Choice: the accepted words, separated by ", "
};
const std::vector<SettingRule>& Rules() {
  constexpr double kMaxBytes = 16 << 20;  // a feed or icon reply, bytes
  static const std::vector<SettingRule> rules = {
      {"PackageName", Kind::Text},
      {"Platform", Kind::Choice, 0, 0, "desktop, phone"},
      {"PromotionFeedUrl", Kind::Text},
      {"PromotionConnectTimeoutSeconds", Kind::Float, 0.1, 600},
      {"PromotionTimeoutSeconds", Kind::Float, 0.1, 3600},
      {"PromotionFeedMaxBytes", Kind::Int, 1, kMaxBytes},
      {"PromotionIconMaxBytes", Kind::Int, 1, kMaxBytes},
      {"StoreDetailsUrlPrefix", Kind::Text},
      {"RateUsUrl", Kind::Text},
      {"MoreGamesUrl", Kind::Text},
      {"PrivacyPolicyUrl", Kind::Text},
      {"AnalyticsKey", Kind::Text},
      {"VideoAdsGameId", Kind::Text},
      {"DisplayInterstitialId", Kind::Text},
      {"DisplayBannerId", Kind::Text},
      {"DisplayRewardedId", Kind::Text},
      {"DisplayAdsFill", Kind::Rate},
      {"VideoAdsFill", Kind::Rate},
      {"DisplayAdsLatencySeconds", Kind::Float, 0, 60},
      {"VideoAdsLatencySeconds", Kind::Float, 0, 60},
      {"VideoAdsShowFails", Kind::Bool},
      {"AdsRewardedVideoSeconds", Kind::Float, 0, 600},
      {"AdsInterstitialCloseDelaySeconds", Kind::Float, 0, 600},
      {"AdsViewer", Kind::Choice, 0, 0, "player, watch, skip"},
      {"PermissionsDenied", Kind::Bool},
      {"PermissionGrantOnRequest", Kind::Int, 0, 1000},
      {"MouseAsTouch", Kind::Bool},
      {"FontDir", Kind::Text},
      {"MSAA", Kind::Int, 0, 16},
      {"ShadowMapSize", Kind::Int, 256, 8192},
      {"MeshLod", Kind::Bool},
      {"AntiAliasing", Kind::Choice, 0, 0, "auto, msaa, fxaa, off"},
      {"RenderProfile", Kind::Bool},
      {"RenderScale", Kind::Text},  // "auto" or 0.25 ... 1, checked by the renderer
  };
  return rules;
}

// Names match exactly, case included. The pointer stays good after the call because the table is
// not changed once built.
const SettingRule* FindRule(const std::string& name) {
  for (const SettingRule& s : Rules()) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

// Numbers as a reader writes them: 16777216, 0.1, 3600 (never a 309-digit limit).
std::string Readable(double v) {
  // Ten significant digits keep 16777216 (eight digits) out of exponent form, and still print 0.1
  // as 0.1.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Levenshtein distance, ignoring letter case, computed with a single row: after pass i, row[j] is
// the cost of turning the first i characters of a into the first j of b.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value at j - 1, which the single row is about to overwrite.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      // row[j] is still the previous row's value here, while row[j - 1] already belongs to this
      // one. The three terms are a deletion, an insertion, and a match or substitution.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string OneLine(const std::string& text) { return Log::Escape(text); }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
// which a plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole trimmed text must be the number. For "12px" this returns false although value has
// become 12, so use value only after true. A number too big for int fails as well.
bool ParseInt(const std::string& raw, int& value) {
  std::string text = Trim(raw);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars does not accept a leading plus sign, so it is skipped by hand.
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && begin != end;
}

bool ParseFloat(const std::string& raw, float& value) {
  std::string text = Trim(raw);
  if (text.empty()) return false;
  // A classic-locale stream: the same parse whatever the process locale (and libc++ 13 has no
  // floating-point from_chars).
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> value;
  if (in.fail() || !std::isfinite(value)) return false;
  in >> std::ws;
  // Reading "0.5" already reaches the end, and skipping blanks there may set the fail bit, so only
  // eof is tested. "0,5" stops at the comma and is rejected.
  return in.eof();
}

bool ParseBool(const std::string& raw, bool& value) {
  std::string text = Lower(Trim(raw));
  if (text == "true" || text == "1" || text == "yes") {
    value = true;
  } else if (text == "false" || text == "0" || text == "no") {
    value = false;
  } else {
    return false;
  }
  return true;
}

// Why `value` does not suit `rule`, or empty.
std::string CheckValue(const SettingRule& rule, const std::string& value) {
  const std::string name = rule.name;
  const std::string got = " (got '" + OneLine(value) + "')";
  switch (rule.kind) {
    case Kind::Text:
      return {};
    case Kind::Bool: {
      bool b = false;
      if (ParseBool(value, b)) return {};
      return name + " must be true or false" + got;
    }
    case Kind::Int: {
      int i = 0;
      // A JSON number written as 4.0 arrives as the text "4.0" and fails here, since an integer
      // may have no fraction. For ShadowMapSize, 256 and 8192 pass and 100 does not.
      if (ParseInt(value, i) && i >= rule.min && i <= rule.max) return {};
      return name + " must be an integer " + Readable(rule.min) + " ... " + Readable(rule.max) +
             got;
    }
    case Kind::Float: {
      float f = 0;
      // The float is compared as a double. The text "0.1" becomes about 0.1000000015, so it still
      // meets a lower limit of 0.1.
      if (ParseFloat(value, f) && f >= rule.min && f <= rule.max) return {};
      return name + " must be a number " + Readable(rule.min) + " ... " + Readable(rule.max) + got;
    }
    case Kind::Choice: {
      std::string list = rule.choices;
      size_t start = 0;
      // Walks the words: for "player, watch, skip" (19 characters) start is 0, 8, 15, then 21,
      // which ends the loop.
      while (start <= list.size()) {
        size_t end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        // Matches exactly, without trimming or lowering case, because readers such as
        // CurrentPlatform compare the stored text as it is.
        if (list.compare(start, end - start, value) == 0 && end - start == value.size()) return {};
        start = end + 2;
      }
      return name + " must be one of " + list + got;
    }
    case Kind::Rate: {
      float f = 0;
      if (value == "always" || value == "never") return {};
      if (ParseFloat(value, f) && f >= 0 && f <= 1) return {};
      return name + " must be always, never or a fill rate 0 ... 1" + got;
    }
  }
  return {};
}

// Reads a JSON object file into `out`. Returns an error text, empty on success.
std::string ReadFile(const std::string& path, bool namesMustBeKnown,
                     std::map<std::string, std::string>& out) {
  auto prefix = [&path] { return "settings: " + path + ": "; };
  std::string why;
  std::optional<std::string> text = Paths::ReadText(path, &why);
  if (!text) return prefix() + "cannot read the file (" + why + ")";
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    // The parser's message can quote pieces of the file, so control characters are escaped to keep
    // the error on one line.
    return OneLine(prefix() + e.what());
  }
  if (!doc.is_object()) return prefix() + "expected a JSON object {\"Name\": value, ...}";
  for (const auto& [name, value] : doc.items()) {
    if (value.is_string()) {
      out[name] = value.get<std::string>();
    } else if (value.is_boolean()) {
      out[name] = value.get<bool>() ? "true" : "false";
    } else if (value.is_number()) {
      out[name] = value.dump();  // integers as written; floats in their shortest exact form
    } else {
      return OneLine(prefix() + "\"" + name + "\" must be a string, number or boolean, not " +
                     value.type_name());
    }
    // The strict form rejects unknown names, which catches typing errors in an overriding file.
    // The base file may introduce names, so there only those with a rule are checked. The first
    // bad entry ends the read with out partly filled, and callers drop it.
    std::string bad = namesMustBeKnown ? Settings::Check(name, out[name])
                                       : (FindRule(name) ? CheckValue(*FindRule(name), out[name])
                                                         : std::string());
    if (!bad.empty()) return OneLine(prefix() + bad);
  }
  return {};
}

}  // namespace

// Discards everything set or merged before, but only on success; after an error the old values and
// declared names remain.
std::string Settings::LoadFile(const std::string& path) {
  std::map<std::string, std::string> loaded;
  std::string error = ReadFile(path, /*namesMustBeKnown=*/false, loaded);
  if (!error.empty()) return error;
  std::set<std::string>& declared = DeclaredNames();
  declared.clear();
  // The names must be copied before the map is moved from on the next line.
  for (const auto& [name, value] : loaded) declared.insert(name);
  Values() = std::move(loaded);
  return {};
}

// Only absence is forgiven by optional: a file that exists but is malformed or holds a bad value
// is still an error, and then none of its entries apply.
std::string Settings::MergeFile(const std::string& path, bool optional) {
  if (optional && !Paths::Exists(path)) return {};
  std::map<std::string, std::string> loaded;
  std::string error = ReadFile(path, /*namesMustBeKnown=*/true, loaded);
  if (!error.empty()) return error;
  for (auto& [name, value] : loaded) Values()[name] = std::move(value);
  return {};
}

std::string Settings::Check(const std::string& name, const std::string& value) {
  if (const SettingRule* rule = FindRule(name)) return CheckValue(*rule, value);
  if (DeclaredNames().count(name)) return {};
  std::string closest;
  // At most two edits count as near. "FontDri" is two substitutions from "FontDir" and gets the
  // suggestion. "msaa" is at distance 0 from "MSAA", yet is still unknown because lookup respects
  // case.
  size_t best = 3;  // suggest only near misses
  auto consider = [&](const std::string& candidate) {
    size_t d = EditDistance(name, candidate);
    // Strictly less, so on a tie the first candidate wins, and table names are considered before
    // declared ones.
    if (d < best) {
      best = d;
      closest = candidate;
    }
  };
  for (const SettingRule& s : Rules()) consider(s.name);
  for (const std::string& n : DeclaredNames()) consider(n);
  std::string error = "'" + OneLine(name) + "' is not a setting of this game";
  if (!closest.empty()) error += "; did you mean '" + closest + "'?";
  return error;
}

std::string Settings::SetChecked(const std::string& name, const std::string& value) {
  std::string error = Check(name, value);
  if (error.empty()) Set(name, value);
  return error;
}

// Stores without any check; text that does not parse shows up later as the typed getters'
// fallback.
void Settings::Set(const std::string& name, const std::string& value) { Values()[name] = value; }

// Dropping the declared names too means Check then knows only the names in the table, until a base
// file is loaded again.
void Settings::Clear() {
  Values().clear();
  DeclaredNames().clear();
}

bool Settings::Has(const std::string& name) { return Values().count(name) != 0; }

std::optional<std::string> Settings::Find(const std::string& name) {
  auto it = Values().find(name);
  if (it == Values().end()) return std::nullopt;
  return it->second;
}

std::string Settings::Get(const std::string& name, const std::string& fallback) {
  auto it = Values().find(name);
  return it == Values().end() ? fallback : it->second;
}

// The rule's range is not applied here, so a number stored through Set is returned even when Check
// would refuse it.
int Settings::GetInt(const std::string& name, int fallback) {
  auto found = Find(name);
  int value = 0;
  return found && ParseInt(*found, value) ? value : fallback;
}

float Settings::GetFloat(const std::string& name, float fallback) {
  auto found = Find(name);
  float value = 0;
  return found && ParseFloat(*found, value) ? value : fallback;
}

bool Settings::GetBool(const std::string& name, bool fallback) {
  auto found = Find(name);
  bool value = false;
  return found && ParseBool(*found, value) ? value : fallback;
}

// A live reference, not a snapshot: later changes show through it, and loading a base file
// invalidates iterators into it.
const std::map<std::string, std::string>& Settings::All() { return Values(); }

// Looked up on each call, so a changed setting takes effect at once. Anything but the exact text
// "phone" means desktop.
RuntimePlatform CurrentPlatform() {
  return Settings::Get("Platform") == "phone" ? RuntimePlatform::Phone : RuntimePlatform::Desktop;
}

}  // namespace mb
