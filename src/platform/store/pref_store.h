// Integer preference store: one front over a small backend per platform (SQLite on the desktop,
// the page's local storage in the browser; pref_backend.h). Every write is committed before it
// returns, so a process killed at any moment keeps every write that had returned; values that
// belong together (SetInts) are stored all or none. The one exception is a store held up for a
// moment (another program's lock on the file, a browser refusing): a write is kept (and read
// back), and is saved by RetryPending on a later frame or when the store closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mb {

namespace detail {
class PrefBackend;
}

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
  // Several values in one transaction: after a kill at any moment, either all of them are
  // stored or none (a purchase never takes the coins without the unlock). A key given twice
  // keeps its last value.
  void SetInts(const std::vector<std::pair<std::string, int32_t>>& values);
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
  // A store over the given backend (the platform's Open uses it; tests give it a fake one).
  static std::unique_ptr<PrefStore> OverBackend(std::unique_ptr<detail::PrefBackend> backend,
                                                std::string path);

 private:
  struct Impl;
  explicit PrefStore(std::unique_ptr<Impl> impl, std::string path);
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

}  // namespace mb
