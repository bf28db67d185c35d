// The one list of levels: assets/levels.json names every level (its template, its time limit in
// whole seconds, its title, and optionally what it asks of the player) and the bonus levels. The
// level controller's LevelsList and BonusLevels, the level tables of Constants and the
// level-selection screens all come from it, so adding a level is one entry there plus its template.
//
//   {"levels": [{"template": "levels/level01", "timeLimit": 60, "title": "First Ride",
//                "about": "straights and wide bends"}, ...],
//    "bonus":  [{"template": "levels/bonus01", "title": "Coin Run"}, ...]}
//
// A file that does not parse, has a malformed entry or more than kMaxEntries in a list is refused
// whole with one line naming the
// file and the entry's JSON pointer; the list then reads empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LevelEntry {
  std::string templatePath;  // relative to assets/templates, without .json
  int32_t timeLimit = 0;     // whole seconds; 0 for bonus levels (they have no countdown)
  std::string title;
  std::string about;  // what the level asks of the player (the difficulty curve, written down)
};

struct LevelList {
  // Entries per list: every screen, table and level scene is built for each, so a list of
  // thousands would make the whole flow crawl; past this the file is refused.
  static constexpr size_t kMaxEntries = 100;

  std::vector<LevelEntry> levels;
  std::vector<LevelEntry> bonus;

  // The shipped list (assets/levels.json), read once per process.
  static const LevelList& Get();
  // Why the shipped list could not be read (empty when it was); the program refuses to start.
  static const std::string& LoadError();
  // Parses a list; false with `error` set ("<label>: <pointer>: <what was expected>").
  static bool Parse(const std::string& text, const std::string& label, LevelList& out,
                    std::string& error);
  // Forgets the cached list so that the next Get() reads the file again (tests).
  static void ResetForTests();

  // When no level-selection screen has created Constants::timePerLevel and starsPerLevel yet
  // (the main menu's play leads straight to a level, or the program starts one), creates them
  // from this list as a level-selection screen would: the time limits, and no stars. Tables
  // that exist are left alone.
  static void EnsureLevelTables();
};
