#include "platform/core/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <locale>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/paths.h"

namespace mb {

namespace {

std::map<std::string, std::string>& Values() {
  static auto* values = new std::map<std::string, std::string>();
  return *values;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads a JSON object file into `out`. Returns an error text, empty on success.
std::string ReadFile(const std::string& path, std::map<std::string, std::string>& out) {
  auto prefix = [&path] { return "settings: " + path + ": "; };
  std::optional<std::string> text = Paths::ReadText(path);
  if (!text) return prefix() + "cannot read the file";
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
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
  }
  return {};
}

}  // namespace

std::string Settings::LoadFile(const std::string& path) {
  std::map<std::string, std::string> loaded;
  std::string error = ReadFile(path, loaded);
  if (!error.empty()) return error;
  Values() = std::move(loaded);
  return {};
}

std::string Settings::MergeFile(const std::string& path, bool optional) {
  if (optional && !Paths::Exists(path)) return {};
  std::map<std::string, std::string> loaded;
  std::string error = ReadFile(path, loaded);
  if (!error.empty()) return error;
  for (auto& [name, value] : loaded) Values()[name] = std::move(value);
  return {};
}

void Settings::Set(const std::string& name, const std::string& value) { Values()[name] = value; }

void Settings::Clear() { Values().clear(); }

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

int Settings::GetInt(const std::string& name, int fallback) {
  auto found = Find(name);
  if (!found) return fallback;
  std::string text = Trim(*found);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  int value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return fallback;
  return value;
}

float Settings::GetFloat(const std::string& name, float fallback) {
  auto found = Find(name);
  if (!found) return fallback;
  std::string text = Trim(*found);
  if (text.empty()) return fallback;
  // A classic-locale stream: the same parse whatever the process locale (and libc++ 13 has no
  // floating-point from_chars).
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  float value = 0;
  in >> value;
  if (in.fail() || !std::isfinite(value)) return fallback;
  in >> std::ws;
  if (!in.eof()) return fallback;
  return value;
}

bool Settings::GetBool(const std::string& name, bool fallback) {
  auto found = Find(name);
  if (!found) return fallback;
  std::string text = Lower(Trim(*found));
  if (text == "true" || text == "1" || text == "yes") return true;
  if (text == "false" || text == "0" || text == "no") return false;
  return fallback;
}

const std::map<std::string, std::string>& Settings::All() { return Values(); }

RuntimePlatform CurrentPlatform() {
  return Settings::Get("Platform") == "phone" ? RuntimePlatform::Phone : RuntimePlatform::Desktop;
}

}  // namespace mb
