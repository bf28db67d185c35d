// One SQLite table (key TEXT PRIMARY KEY, value INTEGER) in WAL mode with synchronous=FULL:
// every SetInt is its own autocommit transaction, so it is on disk (WAL frame fsynced) before
// it returns, and a killed process loses nothing that had returned. Reads go through a small
// write-through cache, filled lazily; this process is assumed to be the only writer.
#include "platform/store/pref_store.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace mb {

namespace {

constexpr const char* kMemoryPath = ":memory:";
constexpr int kBusyTimeoutMs = 2000;  // another copy of the game holding a write lock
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

bool IsCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

enum class Outcome { kOk, kNotAStore, kFailed };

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
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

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
      p = Run(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
      if (p.outcome != Outcome::kOk) return p;
    }

    rc = sqlite3_prepare_v3(db, kSelectSql, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr);
    if (rc != SQLITE_OK) return FromRc(db, rc, "preparing the read");
    rc = sqlite3_prepare_v3(db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return FromRc(db, rc, "preparing the write");
    KeepWalOnClose(false);  // ours: a clean close checkpoints and removes the WAL as usual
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
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsert, 2, value);
    int rc = sqlite3_step(upsert);
    if (rc == SQLITE_DONE) {
      cache[key] = value;
    } else {
      // The cache keeps the last value that reached the disk, so reads never claim more.
      Log::Error("prefs: cannot save " + Quoted(key) + " = " + std::to_string(value) + " to " +
                 path + ": " + sqlite3_errmsg(db));
    }
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
  }
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {}

PrefStore::~PrefStore() = default;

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

  auto impl = std::make_unique<Impl>();
  Problem p = impl->Connect(path);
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
