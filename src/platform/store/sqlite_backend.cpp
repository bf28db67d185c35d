// The desktop's backend of the progress store: one SQLite table (key TEXT PRIMARY KEY, value
// INTEGER) in WAL mode with synchronous=FULL. Every Put is one transaction, so it is on disk
// (WAL frame fsynced) before it returns, all of its values or none, and a killed process loses
// nothing that had returned. This process is the only writer (the program holds the data
// folder's lock), but another program (a backup, a hand edit) may hold a lock for a while: then
// a write waits a few milliseconds at most and reports itself held up, and the front retries.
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
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/store/pref_backend.h"

namespace mb::detail {

namespace {

constexpr const char* kMemoryPath = ":memory:";
// Waits on a lock another program holds: at start-up and at exit a while, in a frame only a
// few milliseconds (the write is kept and retried instead).
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kFrameBusyTimeoutMs = 4;
constexpr int kExitBusyTimeoutMs = 2000;
constexpr const char* kSelectSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Files SQLite may keep beside the database; they belong to it and move with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

std::string Quoted(const std::string& key) { return QuotedKey(key); }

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
  if (p.outcome != Outcome::kOk) return p;
  // Anything the game did not make (a trigger that deletes rows on the next save, a view,
  // another table or index) could change what a save does: such a file is not a store of ours.
  std::string foreign;
  p = Run(db,
          "SELECT type || ' \"' || name || '\"' FROM sqlite_master WHERE NOT ("
          "(type = 'table' AND name = 'prefs') OR "
          "(type = 'index' AND name = 'sqlite_autoindex_prefs_1' AND tbl_name = 'prefs'))",
          &foreign);
  if (p.outcome != Outcome::kOk) return p;
  if (!foreign.empty()) {
    return {Outcome::kNotAStore, "it holds " + foreign + ", which the game did not create"};
  }
  if (type.empty()) return p;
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

class SqliteBackend final : public PrefBackend {
 public:
  explicit SqliteBackend(std::string path) : path_(std::move(path)) {}
  SqliteBackend(const SqliteBackend&) = delete;
  SqliteBackend& operator=(const SqliteBackend&) = delete;
  ~SqliteBackend() override {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    if (db_) sqlite3_close_v2(db_);
  }

  sqlite3* db() { return db_; }

  // Opens `path` and checks that it is a usable store, creating the table when the file is
  // new. Corruption must surface here, not at the first write of a level clear.
  Problem Connect() {
    const bool memory = path_ == kMemoryPath;
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return FromRc(db_, rc, "open");
    // SQLite falls back to reading a file it may not write; every save would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) return {Outcome::kReadOnly, "the file is read-only"};
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);

    // Read-only checks first: a file that turns out not to be ours is moved aside byte for
    // byte, so nothing may be written to it before we know. Closing would otherwise fold an
    // existing -wal into the file and delete it (the -shm is only an index SQLite rebuilds).
    KeepWalOnClose(true);
    std::string check;
    Problem p = Run(db_, "PRAGMA quick_check", &check);
    if (p.outcome != Outcome::kOk) return p;
    if (check != "ok") return {Outcome::kNotAStore, "integrity check failed: " + check};
    bool has_table = false;
    p = CheckSchema(db_, has_table);
    if (p.outcome != Outcome::kOk) return p;

    std::string mode;
    p = Run(db_, "PRAGMA journal_mode=WAL", &mode);
    if (p.outcome != Outcome::kOk) return p;
    if (!memory && Lower(mode) != "wal") {
      // Still durable with synchronous=FULL, only slower; worth knowing about.
      Log::Warn("prefs: " + path_ + " cannot use WAL journaling (mode is " + mode + ")");
    }
    p = Run(db_, "PRAGMA synchronous=FULL");
    if (p.outcome != Outcome::kOk) return p;
    if (!has_table) {
      // In a transaction, and harmless when another opener made the table meanwhile.
      p = Run(db_, "BEGIN IMMEDIATE");
      if (p.outcome != Outcome::kOk) return p;
      p = Run(db_, kCreateSql);
      Problem commit = Run(db_, p.outcome == Outcome::kOk ? "COMMIT" : "ROLLBACK");
      if (p.outcome != Outcome::kOk) return p;
      if (commit.outcome != Outcome::kOk) return commit;
    }

    rc = sqlite3_prepare_v3(db_, kSelectSql, -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr);
    if (rc != SQLITE_OK) return FromRc(db_, rc, "preparing the read");
    rc = sqlite3_prepare_v3(db_, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return FromRc(db_, rc, "preparing the write");
    KeepWalOnClose(false);  // ours: a clean close checkpoints and removes the WAL as usual
    sqlite3_busy_timeout(db_, kFrameBusyTimeoutMs);
    return {};
  }

  Read Get(const std::string& key) override {
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    Read r;
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
      r.value = Decode(key);
    } else if (rc != SQLITE_DONE) {
      // Not lasting: a passing I/O error should not hide the value for the rest of the run.
      Log::Error("prefs: cannot read " + Quoted(key) + " from " + path_ + ": " +
                 sqlite3_errmsg(db_));
      r.lasting = false;
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return r;
  }

  Saved Put(const std::map<std::string, int32_t>& values, std::string& why) override {
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string failedKey;
    if (rc == SQLITE_OK) {
      for (const auto& [key, value] : values) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 2, value);
        rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (rc != SQLITE_DONE) {
          failedKey = key;
          break;
        }
      }
      if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && sqlite3_get_autocommit(db_) == 0) {
      const std::string error = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      why = error;
    } else if (rc != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
    }
    if (rc == SQLITE_OK) return Saved::kOk;
    if (IsBusy(rc)) return Saved::kBusy;
    if (!failedKey.empty()) why = "at " + Quoted(failedKey) + ": " + why;
    return Saved::kFailed;
  }

  std::string BusyText() const override {
    return path_ + " is locked by another program; progress is kept and saved when it is free";
  }

  void Closing() override { sqlite3_busy_timeout(db_, kExitBusyTimeoutMs); }
  bool memoryOnly() const override { return path_ == kMemoryPath; }

 private:
  void KeepWalOnClose(bool keep) {
    int flag = keep ? 1 : 0;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
  }

  // The current row of `select_` as a 32-bit value. Only a hand-edited file holds anything
  // else; it is reported here, once per key, since the front caches the result.
  std::optional<int32_t> Decode(const std::string& key) const {
    if (sqlite3_column_type(select_, 0) != SQLITE_INTEGER) {
      constexpr size_t kShown = 40;  // enough to recognise a hand edit
      const unsigned char* text = sqlite3_column_text(select_, 0);
      std::string shown = text ? reinterpret_cast<const char*>(text) : "NULL";
      if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
      Log::Warn("prefs: value " + Quoted(shown) + " under " + Quoted(key) + " in " + path_ +
                " is not an integer; reading it as absent");
      return std::nullopt;
    }
    sqlite3_int64 raw = sqlite3_column_int64(select_, 0);
    constexpr sqlite3_int64 kMin = std::numeric_limits<int32_t>::min();
    constexpr sqlite3_int64 kMax = std::numeric_limits<int32_t>::max();
    if (raw < kMin || raw > kMax) {
      sqlite3_int64 clamped = raw < kMin ? kMin : kMax;
      Log::Warn("prefs: value " + std::to_string(raw) + " under " + Quoted(key) + " in " + path_ +
                " is outside the 32-bit range; reading " + std::to_string(clamped));
      return static_cast<int32_t>(clamped);
    }
    return static_cast<int32_t>(raw);
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace

std::unique_ptr<PrefBackend> OpenBackend(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  if (!parent.empty() && !Paths::MakeDirs(parent)) {
    Log::Error("prefs: cannot create the folder " + parent + " for " + path);
    return nullptr;
  }

  // A store file we may not write: say so once and play this run from an in-memory copy of
  // what it holds. It is only ever read (never opened for writing, and side files a read makes
  // are removed): a side file left behind would be read-only too, and keep saves failing after
  // the permission is fixed.
  auto readOnly = [&path](const std::string& why) -> std::unique_ptr<PrefBackend> {
    auto memory = std::make_unique<SqliteBackend>(kMemoryPath);
    Problem p = memory->Connect();
    std::string readWhy = p.outcome == Outcome::kOk ? "" : "no in-memory store: " + p.why;
    std::optional<int> copied;
    if (p.outcome == Outcome::kOk) copied = CopyRowsReadOnly(path, memory->db(), readWhy);
    Log::Warn("prefs: " + path + " cannot be written (" + why + "); " +
              (copied ? "its " + std::to_string(*copied) + " saved value(s) are used"
                      : "its progress cannot be read either (" + readWhy + ")") +
              " and this run's progress is kept in memory only");
    if (p.outcome != Outcome::kOk) return MakeMemoryBackend();
    return memory;
  };
  if (FileExists(path) && ::access(path.c_str(), W_OK) != 0) {
    return readOnly("the file is read-only");
  }
  std::vector<std::string> sidecarsBefore;
  for (const char* side : kSidecars) {
    if (FileExists(path + side)) sidecarsBefore.push_back(side);
  }
  auto backend = std::make_unique<SqliteBackend>(path);
  Problem p = backend->Connect();
  if (p.outcome == Outcome::kReadOnly) {
    backend.reset();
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
    backend.reset();  // close the file before moving it
    std::string error;
    std::optional<std::string> moved = MoveAside(path, error);
    if (!moved) {
      Log::Error("prefs: " + path + " is not a usable store (" + p.why + ") and " + error);
      return nullptr;
    }
    Log::Warn("prefs: " + path + " is not a usable store (" + p.why + "); moved it to " + *moved +
              " and started a fresh store");
    backend = std::make_unique<SqliteBackend>(path);
    p = backend->Connect();
  }
  if (p.outcome != Outcome::kOk) {
    Log::Error("prefs: cannot open " + path + ": " + p.why);
    return nullptr;
  }
  return backend;
}

}  // namespace mb::detail
