/*
 * Turns the JSON text of the level file into a LevelList and keeps the result for the rest of the
 * process. Parse checks the text strictly and stops at the first fault, with ReadEntries doing the
 * work for both arrays. Get reads the file on first use, stores the list and the error text side
 * by side, and passes the number of levels to PlayerPrefsManager. LoadError and EnsureLevelTables
 * go through Get, so neither depends on an earlier call.
 */
#include "game/level_list.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

namespace {

// A null pointer means the file has not been read yet. A failed read still leaves an empty list
// here, so it is not tried again on the next Get().
std::unique_ptr<LevelList>& Cached() {
  static std::unique_ptr<LevelList> list;
  return list;
}

std::string& CachedError() {
  static std::string error;
  return error;
}

// Appends the entries of one array to `out`. On failure `out` may already hold the entries before
// the bad one, so the caller has to discard it.
bool ReadEntries(const nlohmann::json& doc, const char* key, bool timed, const std::string& label,
                 std::vector<LevelEntry>& out, std::string& error) {
  const std::string where = label + ": /" + key;
  // The order of the tests matters here and below: operator[] on a const json object requires the
  // key to exist, so contains() must come first.
  if (!doc.contains(key) || !doc[key].is_array()) {
    error = where + ": expected an array of level entries";
    return false;
  }
  const nlohmann::json& list = doc[key];
  if (list.size() > LevelList::kMaxEntries) {
    error = where + ": " + std::to_string(list.size()) + " entries, at most " +
            std::to_string(LevelList::kMaxEntries);
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    const std::string at = where + "/" + std::to_string(i);
    if (!e.is_object()) {
      error = at + ": expected an object";
      return false;
    }
    LevelEntry entry;
    if (!e.contains("template") || !e["template"].is_string() ||
        e["template"].get<std::string>().empty()) {
      error = at + "/template: expected a template path";
      return false;
    }
    entry.templatePath = e["template"].get<std::string>();
    if (!e.contains("title") || !e["title"].is_string()) {
      error = at + "/title: expected a text";
      return false;
    }
    entry.title = e["title"].get<std::string>();
    if (timed) {
      // Only JSON integers pass, so 60.0 is refused. The range is checked on 64 bits before
      // narrowing: 4294967297 would otherwise become 1 as an int32_t.
      if (!e.contains("timeLimit") || !e["timeLimit"].is_number_integer() ||
          e["timeLimit"].get<int64_t>() < 1 || e["timeLimit"].get<int64_t>() > 3600) {
        error = at + "/timeLimit: expected whole seconds from 1 to 3600";
        return false;
      }
      entry.timeLimit = e["timeLimit"].get<int32_t>();
    }
    if (e.contains("about")) {
      if (!e["about"].is_string()) {
        error = at + "/about: expected a text";
        return false;
      }
      entry.about = e["about"].get<std::string>();
    }
    // A misspelled optional field would otherwise vanish silently. In the bonus list, timeLimit
    // counts as unknown too.
    for (const auto& [name, value] : e.items()) {
      (void)value;
      if (name != "template" && name != "title" && name != "about" &&
          !(timed && name == "timeLimit")) {
        error = at + "/" + name + ": unknown field";
        return false;
      }
    }
    out.push_back(std::move(entry));
  }
  return true;
}

}  // namespace

bool LevelList::Parse(const std::string& text, const std::string& label, LevelList& out,
                      std::string& error) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = label + ": not a JSON object";
    return false;
  }
  // Filled apart from `out`, so a fault in the second array leaves the caller's list untouched.
  LevelList list;
  if (!ReadEntries(doc, "levels", true, label, list.levels, error)) return false;
  if (!ReadEntries(doc, "bonus", false, label, list.bonus, error)) return false;
  out = std::move(list);
  return true;
}

const LevelList& LevelList::Get() {
  std::unique_ptr<LevelList>& cached = Cached();
  if (cached) return *cached;
  cached = std::make_unique<LevelList>();
  const std::string path = mb::Paths::Asset("levels.json");
  std::string error;
  std::optional<std::string> text = mb::Paths::ReadText(path);
  if (!text) {
    error = path + ": cannot read the list of levels";
  } else {
    (void)Parse(*text, path, *cached, error);  // a refused list leaves it empty, error says why
  }
  if (!error.empty()) mb::Log::Error(error);
  CachedError() = error;
  // The stored highest unlocked level reads within this list.
  PlayerPrefsManager::SetLevelCount(int32_t(cached->levels.size()));
  return *cached;
}

const std::string& LevelList::LoadError() {
  (void)Get();
  return CachedError();
}

void LevelList::ResetForTests() {
  Cached().reset();
  CachedError().clear();
}

// Returns early only when both tables exist. If one is missing both are rebuilt, which keeps them
// the same length.
void LevelList::EnsureLevelTables() {
  if (Constants::timePerLevel && Constants::starsPerLevel) return;
  const LevelList& list = Get();
  std::vector<int32_t> times;
  for (const LevelEntry& e : list.levels) times.push_back(e.timeLimit);
  // Sized before `times` is moved from on the next line.
  Constants::starsPerLevel = std::vector<int32_t>(times.size(), 0);
  Constants::timePerLevel = std::move(times);
}
