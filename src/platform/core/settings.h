// Named string settings: addresses, ids, keys and switches the game names.
// Layered: assets/settings.json, then a user settings file, then --set NAME=VALUE flags.
//
// The core knows no setting by name. Each subsystem declares the settings it reads beside its
// code (a list of SettingDecl: name, type, default, range) and the program hands every list to
// Settings::Declare at start-up, before the files are read; values are then checked by those
// declarations, and Bool/Int/Float/Text read a value or the default its declaration gives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mb {

enum class SettingKind {
  Text,    // any text
  Bool,    // true/false (also 1/0, yes/no)
  Int,     // an integer min ... max
  Float,   // a number min ... max
  Choice,  // one of `choices`
  Rate     // always, never or a fill rate 0 ... 1
};

struct SettingDecl {
  const char* name;
  SettingKind kind;
  const char* defaultValue = "";  // as the settings file would write it
  double min = 0, max = 0;        // Int and Float, inclusive
  const char* choices = "";       // Choice: the accepted words, separated by ", "
};

class Settings {
 public:
  // Replaces every value with those of a JSON object file {"Name": value, ...}. Values may be
  // strings, numbers or booleans; they are kept as text. The file's names become known names
  // (the shipped file declares the game's settings), and values of the settings this program
  // reads are checked (see Check). Returns an error text, empty on success; on an error nothing
  // changes.
  [[nodiscard]] static std::string LoadFile(const std::string& path);
  // Adds the values of a JSON object file over the current ones (a missing file is no error
  // when `optional`). Every name must be known and every value valid (see Check); on an error
  // nothing changes.
  [[nodiscard]] static std::string MergeFile(const std::string& path, bool optional);
  // Why `value` cannot be the value of setting `name` ("MSAA must be an integer 0 ... 16",
  // "'Msaa' is not a setting; did you mean 'MSAA'?"), or empty when it can.
  static std::string Check(const std::string& name, const std::string& value);
  // Set after Check; returns Check's error (and changes nothing) when there is one.
  [[nodiscard]] static std::string SetChecked(const std::string& name, const std::string& value);
  // Unchecked: tests and tools set what they like.
  static void Set(const std::string& name, const std::string& value);
  // Clears the values and the names the base file declared; declarations stay (they are the
  // program's, not a run's).
  static void Clear();

  // Adds declarations (a name declared again replaces the earlier one).
  static void Declare(const std::vector<SettingDecl>& declarations);
  static const SettingDecl* Declaration(const std::string& name);
  // The value of the declared setting, or the declaration's default when unset or malformed.
  static bool Bool(const SettingDecl& setting);
  static int Int(const SettingDecl& setting);
  static float Float(const SettingDecl& setting);
  static std::string Text(const SettingDecl& setting);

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
