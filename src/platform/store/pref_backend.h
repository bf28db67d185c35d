// Inside the store: what its one front (pref_store.cpp) asks of the place the integers live, the
// desktop's SQLite file (sqlite_backend.cpp) or the page's local storage
// (local_storage_backend.cpp). The front keeps the read cache, the writes kept while a backend is
// held up, and the log lines about them; a backend only reads and writes, a few calls each.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mb::detail {

class PrefBackend {
 public:
  enum class Saved { kOk, kBusy, kFailed };
  struct Read {
    std::optional<int32_t> value;  // nullopt: absent, or unreadable (the backend logged why)
    bool lasting = true;           // false: a passing error; the front asks again next time
  };

  virtual ~PrefBackend() = default;
  virtual Read Get(const std::string& key) = 0;
  // Stores every value or none of them, also across a kill (one transaction). kBusy: held up for
  // a moment (another program's lock, a browser refusing for now), nothing stored, try again
  // later. kFailed: nothing stored, `why` says what went wrong.
  virtual Saved Put(const std::map<std::string, int32_t>& values, std::string& why) = 0;
  // The log line's text when a save is held up (one line for the whole wait).
  virtual std::string BusyText() const = 0;
  // Before the last saves at exit: the frames are over, so a longer wait is fine.
  virtual void Closing() {}
  // True when nothing outlives the process (the store then reports its path as ":memory:").
  virtual bool memoryOnly() const { return false; }
};

// Values in this process's memory only (":memory:", and the last resort of PrefStore::Main).
std::unique_ptr<PrefBackend> MakeMemoryBackend();

// The platform's backend for a store at `path`: SQLite on the desktop (sqlite_backend.cpp), the
// page's local storage in the browser (local_storage_page.cpp). Null when no store can be made
// there (logged).
std::unique_ptr<PrefBackend> OpenBackend(const std::string& path);

// A key in a log line: on one line, and showing where it ends.
std::string QuotedKey(const std::string& key);

}  // namespace mb::detail
