// One SQLite table (key TEXT PRIMARY KEY, value INTEGER) in WAL mode with synchronous=FULL:
// every SetInt is its own transaction, so it is on disk (WAL frame fsynced) before it returns,
// and a killed process loses nothing that had returned. Reads go through a small write-through
// cache, filled lazily; this process is the only writer (the program holds the data folder's
// lock), but another program (a backup, a hand edit) may hold a lock for a while: then a write
// waits a few milliseconds at most, is kept, and is retried on later frames and at exit.
#include "platform/store/pref_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace mb {

namespace {

constexpr const char* kMemoryPath = ":memory:";
// Waits on a lock another program holds: at start-up and at exit a while, in a frame only a
// few milliseconds (the write is kept and retried instead).
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kFrameBusyTimeoutMs = 4;
constexpr int kExitBusyTimeoutMs = 2000;
constexpr const char* kSelectSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Files SQLite may keep beside the database; they belong to it and move with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// Keys may hold anything (bike names); log lines stay on one line and show where a key ends.
std::string Quoted(const std::string& key) {
  std::string out = "\"";
  for (unsigned char c : key) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool IsCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

enum class Outcome { kOk, kNotAStore, kReadOnly, kFailed };

struct Problem {
  Outcome outcome = Outcome::kOk;
  std::string why;
};

Problem FromRc(sqlite3* db, int rc, const char* what) {
  std::string why = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  return {IsCorruption(rc) ? Outcome::kNotAStore : Outcome::kFailed, why};
}

// Runs a statement that yields at most a few text rows; the first column of the first row
// goes to `first` when given.
Problem Run(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return FromRc(db, rc, sql);
  bool got_first = false;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && !got_first) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *first = text ? reinterpret_cast<const char*>(text) : "";
      got_first = true;
    }
  }
  Problem p = rc == SQLITE_DONE ? Problem{} : FromRc(db, rc, sql);
  sqlite3_finalize(stmt);
  return p;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The table must be exactly ours: a text primary key and an integer value. Anything else
// (another program's table of that name, a view, an edited schema) cannot be used safely.
Problem CheckSchema(sqlite3* db, bool& has_table) {
  std::string type;
  Problem p = Run(db, "SELECT type FROM sqlite_master WHERE name = 'prefs'", &type);
  has_table = false;
  if (p.outcome != Outcome::kOk || type.empty()) return p;
  if (type != "table") return {Outcome::kNotAStore, "\"prefs\" is a " + type + ", not a table"};

  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return FromRc(db, rc, "reading the table layout");
  int columns = 0;
  bool key_ok = false, value_ok = false;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++columns;
    auto text = [&](int i) {
      const unsigned char* t = sqlite3_column_text(stmt, i);
      return t ? Lower(reinterpret_cast<const char*>(t)) : std::string();
    };
    std::string name = text(1), decl = text(2);
    int pk = sqlite3_column_int(stmt, 5);
    if (name == "key" && decl == "text" && pk == 1) key_ok = true;
    if (name == "value" && decl == "integer" && pk == 0) value_ok = true;
  }
  Problem result = rc == SQLITE_DONE ? Problem{} : FromRc(db, rc, "reading the table layout");
  sqlite3_finalize(stmt);
  if (result.outcome != Outcome::kOk) return result;
  if (columns != 2 || !key_ok || !value_ok) {
    return {Outcome::kNotAStore,
            "table \"prefs\" does not have the columns (key TEXT PRIMARY "
            "KEY, value INTEGER)"};
  }
  has_table = true;
  return {};
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Moves the database and its sidecars to "<path>.corrupt-<unix time>" (a counter is added if
// that name is taken). Returns the new path of the database, or nullopt (with `error` set).
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
  const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
  std::string target = base;
  auto taken = [](const std::string& t) {
    if (FileExists(t)) return true;
    for (const char* s : kSidecars) {
      if (FileExists(t + s)) return true;
    }
    return false;
  };
  for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);

  std::error_code ec;
  std::filesystem::rename(path, target, ec);
  if (ec) {
    error = "cannot move it to " + target + ": " + ec.message();
    return std::nullopt;
  }
  for (const char* s : kSidecars) {
    if (!FileExists(path + s)) continue;
    std::filesystem::rename(path + s, target + s, ec);
    if (ec) {
      error = "moved it to " + target + " but cannot move " + path + s + ": " + ec.message();
      return std::nullopt;
    }
  }
  return target;
}

// `path` as an SQLite URI filename: every byte that could end the path or start a query
// ('?', '#', '%') or is not plainly printable is percent-encoded.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    }
  }
  return uri + "?" + query;
}

// Copies every row of the store file at `path` into `into` (a fresh store's connection),
// reading the file only: values stay as stored, so the usual read rules (clamping, non-integers
// read as absent) apply to them. A file with a write-ahead log is read with it; where the log
// cannot be used (no index file can be made beside it) the main file alone is read. Side files
// this makes are removed again. Returns the rows copied, or nullopt with `why` set.
std::optional<int> CopyRowsReadOnly(const std::string& path, sqlite3* into, std::string& why) {
  std::vector<std::string> sidecarsBefore;
  for (const char* side : kSidecars) {
    if (FileExists(path + side)) sidecarsBefore.push_back(side);
  }
  const bool hasWal = FileExists(path + "-wal");
  std::optional<int> copied;
  for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
    if (!hasWal && std::string(query) == "mode=ro") continue;  // nothing beyond the main file
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Problem p = rc == SQLITE_OK ? Problem{} : FromRc(db, rc, "open");
    bool has_table = false;
    if (p.outcome == Outcome::kOk) p = CheckSchema(db, has_table);
    if (p.outcome == Outcome::kOk && !has_table) {
      copied = 0;  // a store with nothing saved yet
    } else if (p.outcome == Outcome::kOk) {
      sqlite3_stmt* rows = nullptr;
      sqlite3_stmt* insert = nullptr;
      rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE value IS NOT NULL", -1, &rows,
                              nullptr);
      if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(into, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1,
                                &insert, nullptr);
      }
      int n = 0;
      while (rc == SQLITE_OK && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
        sqlite3_bind_value(insert, 1, sqlite3_column_value(rows, 0));
        sqlite3_bind_value(insert, 2, sqlite3_column_value(rows, 1));
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE) {
          why = std::string("copying its rows: ") + sqlite3_errmsg(into);
          break;
        }
        ++n;
        rc = SQLITE_OK;
      }
      if (rc == SQLITE_DONE) {
        copied = n;
      } else if (why.empty()) {
        why = std::string("reading it: ") + sqlite3_errmsg(db);
      }
      sqlite3_finalize(rows);
      sqlite3_finalize(insert);
    } else {
      why = p.why;
    }
    sqlite3_close_v2(db);
    if (copied) {
      why.clear();
      break;
    }
  }
  for (const char* side : kSidecars) {
    bool hadIt = false;
    for (const std::string& b : sidecarsBefore) hadIt = hadIt || b == side;
    std::error_code ec;
    if (!hadIt) std::filesystem::remove(path + side, ec);
  }
  return copied;
}

}  // namespace

struct PrefStore::Impl {
  sqlite3* db = nullptr;  // null only for the last-resort cache-only store of Main()
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  // Known state of each key read or written so far; nullopt = absent (or unreadable).
  mutable std::unordered_map<std::string, std::optional<int32_t>> cache;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
    if (db) sqlite3_close_v2(db);
  }

  // Opens `path` and checks that it is a usable store, creating the table when the file is
  // new. Corruption must surface here, not at the first write of a level clear.
  Problem Connect(const std::string& path) {
    const bool memory = path == kMemoryPath;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return FromRc(db, rc, "open");
    // SQLite falls back to reading a file it may not write; every save would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) return {Outcome::kReadOnly, "the file is read-only"};
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);

    // Read-only checks first: a file that turns out not to be ours is moved aside byte for
    // byte, so nothing may be written to it before we know. Closing would otherwise fold an
    // existing -wal into the file and delete it (the -shm is only an index SQLite rebuilds).
    KeepWalOnClose(true);
    std::string check;
    Problem p = Run(db, "PRAGMA quick_check", &check);
    if (p.outcome != Outcome::kOk) return p;
    if (check != "ok") return {Outcome::kNotAStore, "integrity check failed: " + check};
    bool has_table = false;
    p = CheckSchema(db, has_table);
    if (p.outcome != Outcome::kOk) return p;

    std::string mode;
    p = Run(db, "PRAGMA journal_mode=WAL", &mode);
    if (p.outcome != Outcome::kOk) return p;
    if (!memory && Lower(mode) != "wal") {
      // Still durable with synchronous=FULL, only slower; worth knowing about.
      Log::Warn("prefs: " + path + " cannot use WAL journaling (mode is " + mode + ")");
    }
    p = Run(db, "PRAGMA synchronous=FULL");
    if (p.outcome != Outcome::kOk) return p;
    if (!has_table) {
      // In a transaction, and harmless when another opener made the table meanwhile.
      p = Run(db, "BEGIN IMMEDIATE");
      if (p.outcome != Outcome::kOk) return p;
      p = Run(db,
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
              "value INTEGER NOT NULL)");
      Problem commit = Run(db, p.outcome == Outcome::kOk ? "COMMIT" : "ROLLBACK");
      if (p.outcome != Outcome::kOk) return p;
      if (commit.outcome != Outcome::kOk) return commit;
    }

    rc = sqlite3_prepare_v3(db, kSelectSql, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr);
    if (rc != SQLITE_OK) return FromRc(db, rc, "preparing the read");
    rc = sqlite3_prepare_v3(db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return FromRc(db, rc, "preparing the write");
    KeepWalOnClose(false);  // ours: a clean close checkpoints and removes the WAL as usual
    sqlite3_busy_timeout(db, kFrameBusyTimeoutMs);
    return {};
  }

  void KeepWalOnClose(bool keep) {
    int flag = keep ? 1 : 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
  }

  std::optional<int32_t> Lookup(const std::string& key, const std::string& path) const {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (!db) return std::nullopt;

    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::optional<int32_t> value;
    int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW) {
      value = Decode(key, path);
    } else if (rc != SQLITE_DONE) {
      // Not cached: a passing I/O error should not hide the value for the rest of the run.
      Log::Error("prefs: cannot read " + Quoted(key) + " from " + path + ": " + sqlite3_errmsg(db));
      sqlite3_reset(select);
      sqlite3_clear_bindings(select);
      return std::nullopt;
    }
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    cache.emplace(key, value);
    return value;
  }

  // The current row of `select` as a 32-bit value. Only a hand-edited file holds anything
  // else; it is reported here, once per key, since the result is cached.
  std::optional<int32_t> Decode(const std::string& key, const std::string& path) const {
    if (sqlite3_column_type(select, 0) != SQLITE_INTEGER) {
      constexpr size_t kShown = 40;  // enough to recognise a hand edit
      const unsigned char* text = sqlite3_column_text(select, 0);
      std::string shown = text ? reinterpret_cast<const char*>(text) : "NULL";
      if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
      Log::Warn("prefs: value " + Quoted(shown) + " under " + Quoted(key) + " in " + path +
                " is not an integer; reading it as absent");
      return std::nullopt;
    }
    sqlite3_int64 raw = sqlite3_column_int64(select, 0);
    constexpr sqlite3_int64 kMin = std::numeric_limits<int32_t>::min();
    constexpr sqlite3_int64 kMax = std::numeric_limits<int32_t>::max();
    if (raw < kMin || raw > kMax) {
      sqlite3_int64 clamped = raw < kMin ? kMin : kMax;
      Log::Warn("prefs: value " + std::to_string(raw) + " under " + Quoted(key) + " in " + path +
                " is outside the 32-bit range; reading " + std::to_string(clamped));
      return static_cast<int32_t>(clamped);
    }
    return static_cast<int32_t>(raw);
  }

  void Store(const std::string& key, int32_t value, const std::string& path) {
    if (!db) {
      cache[key] = value;
      return;
    }
    pending[key] = value;
    Flush(path);
  }

  // Writes every kept value in one transaction. A store locked by another program keeps them
  // (read back as written) for a later try; any other failure drops them with one error line
  // each, and reads go back to what the disk holds.
  void Flush(const std::string& path) {
    if (!db || pending.empty()) return;
    // One value (the usual case) is its own autocommit statement; several share a transaction.
    const bool batch = pending.size() > 1;
    int rc = batch ? sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
    std::string failedKey;
    if (rc == SQLITE_OK) {
      for (const auto& [key, value] : pending) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 2, value);
        rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc != SQLITE_DONE) {
          failedKey = key;
          break;
        }
      }
      if (rc == SQLITE_DONE) {
        rc = batch ? sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) : SQLITE_OK;
      }
      if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
    }
    if (rc == SQLITE_OK) {
      for (const auto& [key, value] : pending) cache[key] = value;
      if (lockReported) {
        Log::Info("prefs: " + path + " is free again; saved " + std::to_string(pending.size()) +
                  " kept value(s)");
      }
      pending.clear();
      lockReported = false;
      return;
    }
    if (IsBusy(rc)) {
      for (const auto& [key, value] : pending) cache[key] = value;
      if (!lockReported) {
        Log::Warn("prefs: " + path +
                  " is locked by another program; progress is kept and saved when it is free");
      }
      lockReported = true;
      return;
    }
    const std::string why = sqlite3_errmsg(db);
    for (const auto& [key, value] : pending) {
      // The cache keeps only what reached the disk, so reads never claim more.
      cache.erase(key);
      if (failedKey.empty() || key == failedKey) {
        Log::Error("prefs: cannot save " + Quoted(key) + " = " + std::to_string(value) + " to " +
                   path + ": " + why);
      }
    }
    if (!failedKey.empty() && pending.size() > 1) {
      Log::Error("prefs: " + std::to_string(pending.size() - 1) +
                 " other kept value(s) not saved to " + path);
    }
    pending.clear();
  }

  // Values not yet on disk because the store was locked, by key (in key order).
  std::map<std::string, int32_t> pending;
  bool lockReported = false;
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {}

PrefStore::~PrefStore() {
  if (impl_->db && !impl_->pending.empty()) {
    // At exit a longer wait is fine: the frames are over.
    sqlite3_busy_timeout(impl_->db, kExitBusyTimeoutMs);
    impl_->Flush(path_);
    if (!impl_->pending.empty()) {
      Log::Error("prefs: " + path_ + " stayed locked; " + std::to_string(impl_->pending.size()) +
                 " value(s) could not be saved");
    }
  }
}

void PrefStore::RetryPending() { impl_->Flush(path_); }

size_t PrefStore::pendingCount() const { return impl_->pending.size(); }

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& path) {
  if (path.empty()) {
    Log::Error("prefs: no path given for the preference store");
    return nullptr;
  }
  if (path != kMemoryPath) {
    std::string parent = std::filesystem::path(path).parent_path().string();
    if (!parent.empty() && !Paths::MakeDirs(parent)) {
      Log::Error("prefs: cannot create the folder " + parent + " for " + path);
      return nullptr;
    }
  }

  // A store file we may not write: say so once and play this run from an in-memory copy of
  // what it holds. It is only ever read (never opened for writing, and side files a read makes
  // are removed): a side file left behind would be read-only too, and keep saves failing after
  // the permission is fixed.
  auto readOnly = [&path](const std::string& why) {
    std::unique_ptr<PrefStore> memory = Open(kMemoryPath);
    std::string readWhy = "no in-memory store";
    std::optional<int> copied;
    if (memory && memory->impl_->db) copied = CopyRowsReadOnly(path, memory->impl_->db, readWhy);
    Log::Warn("prefs: " + path + " cannot be written (" + why + "); " +
              (copied ? "its " + std::to_string(*copied) + " saved value(s) are used"
                      : "its progress cannot be read either (" + readWhy + ")") +
              " and this run's progress is kept in memory only");
    return memory;
  };
  if (path != kMemoryPath && FileExists(path) && ::access(path.c_str(), W_OK) != 0) {
    return readOnly("the file is read-only");
  }
  std::vector<std::string> sidecarsBefore;
  for (const char* side : kSidecars) {
    if (FileExists(path + side)) sidecarsBefore.push_back(side);
  }
  auto impl = std::make_unique<Impl>();
  Problem p = impl->Connect(path);
  if (p.outcome == Outcome::kReadOnly) {
    impl.reset();
    // Side files this open made hold nothing; left behind they would keep the store read-only.
    for (const char* side : kSidecars) {
      bool hadIt = false;
      for (const std::string& b : sidecarsBefore) hadIt = hadIt || b == side;
      std::error_code ec;
      if (!hadIt) std::filesystem::remove(path + side, ec);
    }
    return readOnly(p.why);
  }
  if (p.outcome == Outcome::kNotAStore) {
    impl.reset();  // close the file before moving it
    std::string error;
    std::optional<std::string> moved = MoveAside(path, error);
    if (!moved) {
      Log::Error("prefs: " + path + " is not a usable store (" + p.why + ") and " + error);
      return nullptr;
    }
    Log::Warn("prefs: " + path + " is not a usable store (" + p.why + "); moved it to " + *moved +
              " and started a fresh store");
    impl = std::make_unique<Impl>();
    p = impl->Connect(path);
  }
  if (p.outcome != Outcome::kOk) {
    Log::Error("prefs: cannot open " + path + ": " + p.why);
    return nullptr;
  }
  return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl), path));
}

int32_t PrefStore::GetInt(const std::string& key, int32_t fallback) const {
  std::optional<int32_t> value = impl_->Lookup(key, path_);
  return value ? *value : fallback;
}

void PrefStore::SetInt(const std::string& key, int32_t value) { impl_->Store(key, value, path_); }

bool PrefStore::HasKey(const std::string& key) const {
  return impl_->Lookup(key, path_).has_value();
}

namespace {
std::unique_ptr<PrefStore>& MainSlot() {
  static std::unique_ptr<PrefStore> main;
  return main;
}
}  // namespace

PrefStore& PrefStore::Main() {
  std::unique_ptr<PrefStore>& main = MainSlot();
  if (!main) {
    main = Open(kMemoryPath);
    // SQLite could not even give us memory: keep values in the cache alone for this run.
    if (!main) main.reset(new PrefStore(std::make_unique<Impl>(), kMemoryPath));
  }
  return *main;
}

void PrefStore::SetMain(std::unique_ptr<PrefStore> store) { MainSlot() = std::move(store); }

bool PrefStore::OpenMainInDataDir() {
  std::unique_ptr<PrefStore> store = Open(Paths::Data("prefs.sqlite"));
  if (!store) return false;  // Open logged why; Main() keeps whatever it had
  SetMain(std::move(store));
  return true;
}

}  // namespace mb
