// Integer preference store on SQLite. Every write is committed before it returns, so a
// process killed at any moment keeps every write that had returned; the one exception is a
// store another program holds locked: a write waits a few milliseconds at most, is kept (and
// read back), and is saved by RetryPending on a later frame or when the store closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mb {

class PrefStore {
 public:
  // Opens (creating if absent) the store at `path`. A file that is not a valid store is moved
  // aside (one log line names the new path) and a fresh store is created in its place. A file
  // that cannot be written gives one warning and an in-memory store for the run, holding the
  // values read from the file (which is never written).
  // Returns null only when no store can be created at all (the error is logged).
  static std::unique_ptr<PrefStore> Open(const std::string& path);
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Keys are any bytes, used exactly. A stored value outside the 32-bit range (a hand-edited
  // file) reads clamped; one that is not an integer reads as absent; either is logged once.
  int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
  // Committed to disk before it returns, or kept while the store is locked (see above). A
  // write that fails otherwise is logged and changes nothing.
  void SetInt(const std::string& key, int32_t value);
  // Saves the writes kept while the store was locked, if it is free now (never waits more than
  // a few milliseconds). The program calls it once per frame.
  void RetryPending();
  // Writes kept and not yet saved.
  size_t pendingCount() const;
  // True when GetInt would return a stored value rather than the fallback.
  bool HasKey(const std::string& key) const;
  const std::string& path() const { return path_; }

  // The process-wide store the game uses (opened by the program at start-up in the data
  // folder). When none was opened, an in-memory store is used so that nothing crashes.
  // Main thread only; SetMain(nullptr) goes back to a fresh in-memory store.
  static PrefStore& Main();
  static void SetMain(std::unique_ptr<PrefStore> store);
  // Opens the main store at Paths::Data("prefs.sqlite").
  static bool OpenMainInDataDir();

 private:
  struct Impl;
  explicit PrefStore(std::unique_ptr<Impl> impl, std::string path);
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

}  // namespace mb
