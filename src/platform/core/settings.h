// Named string settings: addresses, ids, keys and switches the game names.
// Layered: assets/settings.json, then a user settings file, then --set NAME=VALUE flags.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace mb {

class Settings {
 public:
  // Replaces every value with those of a JSON object file {"Name": value, ...}. Values may be
  // strings, numbers or booleans; they are kept as text. Returns an error text, empty on success.
  [[nodiscard]] static std::string LoadFile(const std::string& path);
  // Adds the values of a JSON object file over the current ones (a missing file is no error
  // when `optional`).
  [[nodiscard]] static std::string MergeFile(const std::string& path, bool optional);
  static void Set(const std::string& name, const std::string& value);
  static void Clear();

  static bool Has(const std::string& name);
  static std::optional<std::string> Find(const std::string& name);
  static std::string Get(const std::string& name, const std::string& fallback = "");
  static int GetInt(const std::string& name, int fallback = 0);
  static float GetFloat(const std::string& name, float fallback = 0);
  static bool GetBool(const std::string& name, bool fallback = false);
  static const std::map<std::string, std::string>& All();
};

// The running platform, from the setting "Platform" ("phone" or "desktop", default desktop).
enum class RuntimePlatform { Desktop, Phone };
RuntimePlatform CurrentPlatform();

}  // namespace mb
