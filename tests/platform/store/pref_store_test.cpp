/*
 * Runs PrefStore against real SQLite files and checks what it keeps, what it moves aside and what
 * it logs. A typical test writes through one store, closes it and opens the same path again, so
 * the values it checks have been through the file. States that the store would not produce itself,
 * such as damaged bytes, other tables, hand-edited rows or a held lock, are made with WriteBytes,
 * RawSql or a second SQLite connection. Order matters: a store is closed before its file is read
 * or altered from outside, and a LogCapture is created just before the calls whose lines it
 * counts.
 */
#include "platform/store/pref_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace mb {
namespace {

namespace fs = std::filesystem;

// A file that is missing gives an empty string, not an error. The read-only test relies on this
// when it compares a write-ahead log that may not exist.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream closes on return, so the bytes are in place before the next
// Open.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a file directly, the way someone editing the save file by hand would.
void RawSql(const std::string& path, const std::string& sql) {
  // An ASSERT returns from this helper alone, so the calling test runs on after a failed open.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in: " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives each test its own empty folder, with path_ as the store file in it. The file itself is not
// created here, so a test can put anything at that path first.
class PrefStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would turn into nested folders.
    // "Files/CorruptStoreTest" becomes "Files_CorruptStoreTest".
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = Paths::DataDir() + "/store/" + name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ + "/prefs.sqlite";
  }
  void TearDown() override {
    // A test may have made a store in dir_ the main one. It is let go before its folder is
    // deleted, and so that the next test does not inherit it.
    PrefStore::SetMain(nullptr);
    fs::remove_all(dir_);
  }

  std::string dir_;
  std::string path_;
};

// Bike names end up inside keys, so keys must survive anything a name may hold.
const std::vector<std::string> kAwkwardKeys = {
    "CurrentLevel",
    "",
    "Police Bike",
    "Bike",
    "Bike  ",  // distinct from "Bike": trailing spaces are part of the name
    " Bike",
    "O'Neil's \"Rocket\"",
    "'); DROP TABLE prefs; --",
    "?1 :name @x $y",
    "Мотоцикл 🏍 ß",
    "line\nbreak\ttab",
    std::string(5000, 'k'),
};

TEST_F(PrefStoreTest, AwkwardKeysRoundTripExactlyAndStayDistinct) {
  {
    auto store = PrefStore::Open(path_);
    ASSERT_NE(store, nullptr);
    // Each key gets its own number, so two keys treated as one would show up: "Bike" holds 103,
    // "Bike  " 104 and " Bike" 105.
    for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
      store->SetInt(kAwkwardKeys[i], static_cast<int32_t>(100 + i));
    }
    // Reads start after the last write. Checking each key straight after its own write would miss
    // a later key overwriting it.
    for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
      EXPECT_EQ(store->GetInt(kAwkwardKeys[i], -1), static_cast<int32_t>(100 + i)) << "key #" << i;
    }
  }
  auto reopened = PrefStore::Open(path_);
  ASSERT_NE(reopened, nullptr);
  for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
    EXPECT_EQ(reopened->GetInt(kAwkwardKeys[i], -1), static_cast<int32_t>(100 + i)) << "key #" << i;
  }
  // Neither name was written. "Bike " has one trailing space where the stored keys have none or
  // two, and the other differs from "Police Bike" in case alone, so trimming or case folding would
  // make these fail.
  EXPECT_FALSE(reopened->HasKey("Bike "));
  EXPECT_FALSE(reopened->HasKey("police bike"));
}

TEST_F(PrefStoreTest, ValuesSurviveReopenAcrossTheWholeRange) {
  const std::vector<int32_t> values = {0, 1, -1, std::numeric_limits<int32_t>::max(),
                                       std::numeric_limits<int32_t>::min()};
  {
    auto store = PrefStore::Open(path_);
    ASSERT_NE(store, nullptr);
    for (size_t i = 0; i < values.size(); ++i) store->SetInt("v" + std::to_string(i), values[i]);
    // The second value is the smaller one, so keeping the maximum instead of the latest would
    // fail.
    store->SetInt("overwritten", 5);
    store->SetInt("overwritten", 3);
  }
  auto store = PrefStore::Open(path_);
  ASSERT_NE(store, nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    // The fallback 42 is not among the values, so a lost row cannot pass for a stored one. With
    // the default fallback of 0, a lost "v0" would go unnoticed.
    EXPECT_EQ(store->GetInt("v" + std::to_string(i), 42), values[i]);
  }
  EXPECT_EQ(store->GetInt("overwritten"), 3);
}

TEST_F(PrefStoreTest, AbsentKeysReadTheFallbackAndAreNotCreatedByReading) {
  auto store = PrefStore::Open(path_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("missing"), 0);
  EXPECT_EQ(store->GetInt("missing", 7), 7);
  EXPECT_FALSE(store->HasKey("missing"));

  // A stored 0 equals the default fallback, so HasKey and a fallback of 7 are what tell it from an
  // absent key.
  store->SetInt("zero", 0);
  EXPECT_TRUE(store->HasKey("zero"));
  EXPECT_EQ(store->GetInt("zero", 7), 0);

  store.reset();
  auto reopened = PrefStore::Open(path_);
  EXPECT_FALSE(reopened->HasKey("missing"));
  EXPECT_TRUE(reopened->HasKey("zero"));
}

TEST_F(PrefStoreTest, CreatesMissingParentFoldersAndUsesWal) {
  // The folder name with a space checks that the path is used as it stands.
  std::string nested = dir_ + "/a/b c/d/prefs.sqlite";
  auto store = PrefStore::Open(nested);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->path(), nested);
  store->SetInt("k", 1);
  EXPECT_TRUE(fs::exists(nested));

  // The journal mode is a property of the file, so another connection sees it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(nested.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(PrefStoreTest, UnopenablePathFailsWithOneErrorAndMovesNothing) {
  // A folder where the file should be: nothing to salvage, and it must not be renamed.
  fs::create_directories(path_);
  // Exactly one error naming the path is expected, and no store. This differs from a corrupt file,
  // which is moved aside and replaced by a fresh store.
  LogCapture log;
  EXPECT_EQ(PrefStore::Open(path_), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, path_));
  EXPECT_TRUE(fs::is_directory(path_));
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
  }
}

// A store file with a few pages of content, for damaging.
std::string MakeStoreBytes(const std::string& path) {
  {
    // 400 rows make the table outgrow a single page, which the truncating and damaging cases below
    // depend on.
    auto store = PrefStore::Open(path);
    for (int i = 0; i < 400; ++i) store->SetInt("Stars" + std::to_string(i), i % 4);
  }  // closing checkpoints the WAL into the main file
  std::string bytes = ReadBytes(path);
  fs::remove(path);
  return bytes;
}

// One way for a store file to be unusable. The name becomes part of the test name, so it may hold
// only letters, digits and underscores.
struct CorruptCase {
  const char* name;
  // Leaves an unusable store at `path` (dir is a scratch folder beside it).
  std::function<void(const std::string& path, const std::string& dir)> make;
};

const CorruptCase kCorruptCases[] = {
    {"garbage",
     [](const std::string& path, const std::string&) {
       std::string bytes(8192, '\0');
       // A fixed pattern, so each run sees the same bytes. It starts 7, 138, 18, which does not
       // match the text that opens an SQLite file.
       for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
       WriteBytes(path, bytes);
     }},
    {"text", [](const std::string& path,
                const std::string&) { WriteBytes(path, "CurrentLevel=3\nUnlockLevels=4\n"); }},
    {"header_only",
     [](const std::string& path, const std::string& dir) {
       // 60 bytes keep the opening "SQLite format 3" text but stop short of the full 100-byte
       // header.
       WriteBytes(path, MakeStoreBytes(dir + "/src.sqlite").substr(0, 60));
     }},
    {"truncated_to_first_page",
     [](const std::string& path, const std::string& dir) {
       // With SQLite's default page size of 4096 the header and schema survive whole, while the
       // pages holding the rows are gone.
       WriteBytes(path, MakeStoreBytes(dir + "/src.sqlite").substr(0, 4096));
     }},
    {"truncated_mid_page",
     [](const std::string& path, const std::string& dir) {
       std::string bytes = MakeStoreBytes(dir + "/src.sqlite");
       // The extra 1000 bytes keep the cut off a page boundary. For five pages of 4096, 20480 / 2
       // + 1000 = 11240, which is two whole pages and 3048 bytes of the third.
       WriteBytes(path, bytes.substr(0, bytes.size() / 2 + 1000));
     }},
    {"damaged_table_page",
     [](const std::string& path, const std::string& dir) {
       std::string bytes = MakeStoreBytes(dir + "/src.sqlite");
       // Damages the start of the second page, where its type byte sits; 0x5a is not a valid type.
       // The first page stays intact, so the file still looks like a database until that page is
       // read.
       for (size_t i = 4096; i < 4096 + 64 && i < bytes.size(); ++i) bytes[i] = '\x5a';
       WriteBytes(path, bytes);
     }},
    {"wrong_columns",
     [](const std::string& path, const std::string&) {
       RawSql(path,
              "CREATE TABLE prefs(name TEXT, amount REAL); INSERT INTO prefs VALUES('a', 1);");
     }},
    {"integer_key",
     [](const std::string& path, const std::string&) {
       RawSql(path, "CREATE TABLE prefs(key INTEGER PRIMARY KEY, value INTEGER);");
     }},
    // Anything beside our table could change what a save does: a trigger wiping rows on the
    // next update, another table, an index, a view over ours.
    {"delete_trigger",
     [](const std::string& path, const std::string&) {
       { PrefStore::Open(path)->SetInt("AvailableCredit", 5000); }
       // PrefStore made this file, so its own table is right and the trigger is the one thing
       // wrong. Left in place, changing any existing value would delete every row, the 5000
       // included.
       RawSql(path, "CREATE TRIGGER wipe AFTER UPDATE ON prefs BEGIN DELETE FROM prefs; END;");
     }},
    {"extra_table",
     [](const std::string& path, const std::string&) {
       { PrefStore::Open(path)->SetInt("AvailableCredit", 5000); }
       RawSql(path, "CREATE TABLE notes(text TEXT);");
     }},
    {"extra_index",
     [](const std::string& path, const std::string&) {
       { PrefStore::Open(path)->SetInt("AvailableCredit", 5000); }
       RawSql(path, "CREATE INDEX by_value ON prefs(value);");
     }},
    {"view_beside_ours",
     [](const std::string& path, const std::string&) {
       { PrefStore::Open(path)->SetInt("AvailableCredit", 5000); }
       RawSql(path, "CREATE VIEW rich AS SELECT * FROM prefs WHERE value > 1000;");
     }},
    {"prefs_is_a_view",
     [](const std::string& path, const std::string&) {
       // The view has the expected column names, so reading from it would work, but SQLite refuses
       // inserts and updates on a plain view.
       RawSql(path,
              "CREATE TABLE t(key TEXT, value INTEGER); CREATE VIEW prefs AS SELECT * FROM t;");
     }},
};

// Adds a parameter to the PrefStoreTest fixture, so each damaged file gets its own folder and
// path_ as well.
class CorruptStoreTest : public PrefStoreTest, public testing::WithParamInterface<CorruptCase> {};

// The part of the log line that names where the old file went.
std::string MovedPathIn(const std::string& line, const std::string& path) {
  size_t at = line.find(path + ".corrupt-");
  if (at == std::string::npos) return "";
  // The search for the end starts after the path itself, so a space in the folder name does not
  // cut the result short. With path "/d/p", the line "x /d/p.corrupt-5, y" gives "/d/p.corrupt-5".
  // An empty result means the line names no moved file.
  size_t end = line.find_first_of(" ;,)", at + path.size());
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_P(CorruptStoreTest, IsMovedAsideWithOneLogLineAndAFreshStoreWorks) {
  GetParam().make(path_, dir_);
  const std::string old_bytes = ReadBytes(path_);
  // Guards against a case that made nothing: an empty or missing file would make the comparison of
  // old and moved bytes meaningless.
  ASSERT_FALSE(old_bytes.empty());

  // Created after the damaged file is made, so lines logged by the stores used for that are not
  // counted.
  LogCapture log;
  auto store = PrefStore::Open(path_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->path(), path_);

  std::vector<LogLine> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].level, LogLevel::Info);
  std::string moved = MovedPathIn(lines[0].text, path_);
  ASSERT_FALSE(moved.empty()) << lines[0].text;
  EXPECT_TRUE(ReadBytes(moved) == old_bytes) << "the old bytes must be kept for recovery";

  // Fresh and empty, and it persists.
  EXPECT_FALSE(store->HasKey("Stars1"));
  store->SetInt("CurrentLevel", 2);
  store.reset();
  // The second open must be silent: the fresh store has to pass the same checks that rejected the
  // old file, or it would be moved aside at each start.
  log.Clear();
  auto reopened = PrefStore::Open(path_);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->GetInt("CurrentLevel"), 2);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(ReadBytes(moved) == old_bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptStoreTest, testing::ValuesIn(kCorruptCases),
                         [](const testing::TestParamInfo<CorruptCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PrefStoreTest, SidecarsMoveWithTheDatabaseAndTheWalIsKept) {
  // Bytes SQLite rejects outright, and a real database with someone else's table.
  const std::vector<std::function<void()>> makers = {
      [&] { WriteBytes(path_, std::string(4096, 'x')); },
      [&] { RawSql(path_, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);"); },
  };
  // Both kinds of bad file must be treated alike, whether SQLite itself rejects the bytes or the
  // database opens but its table is not ours. The folder is emptied between rounds so that moved
  // files do not mix.
  for (size_t i = 0; i < makers.size(); ++i) {
    SCOPED_TRACE("maker " + std::to_string(i));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    makers[i]();
    const std::string old_bytes = ReadBytes(path_);
    // Written after the maker has closed its connection, so SQLite does not touch these two files
    // before PrefStore opens the path.
    WriteBytes(path_ + "-wal", "old wal bytes");
    WriteBytes(path_ + "-shm", "old shm bytes");

    LogCapture log;
    auto store = PrefStore::Open(path_);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    std::string moved = MovedPathIn(log.Lines()[0].text, path_);
    ASSERT_FALSE(moved.empty());
    EXPECT_TRUE(ReadBytes(moved) == old_bytes);
    // A write-ahead log can hold saved values that the main file lacks, so its bytes must come
    // through unchanged. Left at the old name, it would sit beside the fresh database.
    EXPECT_EQ(ReadBytes(moved + "-wal"), "old wal bytes");
    EXPECT_TRUE(fs::exists(moved + "-shm"));  // its content is an index SQLite rebuilds
    store->SetInt("k", 9);
    store.reset();
    EXPECT_EQ(PrefStore::Open(path_)->GetInt("k"), 9);
  }
}

TEST_F(PrefStoreTest, RepeatedCorruptionNeverOverwritesAnEarlierMovedFile) {
  // Two bad files within the same second must not share a name.
  std::vector<std::string> moved;
  for (const char* bytes : {"first bad file", "second bad file"}) {
    // On the second round this replaces the fresh store left by the first. The padding makes each
    // file longer than SQLite's 100-byte header.
    WriteBytes(path_, std::string(bytes) + std::string(200, '!'));
    LogCapture log;
    ASSERT_NE(PrefStore::Open(path_), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    moved.push_back(MovedPathIn(log.Lines()[0].text, path_));
  }
  ASSERT_NE(moved[0], moved[1]);
  EXPECT_EQ(ReadBytes(moved[0]).substr(0, 14), "first bad file");
  EXPECT_EQ(ReadBytes(moved[1]).substr(0, 15), "second bad file");
}

TEST_F(PrefStoreTest, HandEditedValuesReadClampedOrAsFallbackLoggedOncePerKey) {
  { ASSERT_NE(PrefStore::Open(path_), nullptr); }
  // The first two values are 2^40 and -2^40, beyond what an int32_t can hold. In a column with
  // integer affinity 'lots' stays text and 2.5 stays real, as neither converts to an integer
  // without loss.
  RawSql(path_,
         "INSERT INTO prefs VALUES('big', 1099511627776), ('small', -1099511627776),"
         " ('text', 'lots'), ('real', 2.5), ('numeric text', '12');");

  struct Case {
    const char* key;
    int32_t expected;  // read with fallback 7
    bool has_key;
    bool logged;
  };
  const Case cases[] = {
      {"big", std::numeric_limits<int32_t>::max(), true, true},
      {"small", std::numeric_limits<int32_t>::min(), true, true},
      {"text", 7, false, true},
      {"real", 7, false, true},
      {"numeric text", 12, true, false},  // integer affinity stored it as a number
  };
  LogCapture log;
  auto store = PrefStore::Open(path_);
  ASSERT_NE(store, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store->GetInt(c.key, 7), c.expected);
    // The second read must return the same value without a second log line.
    EXPECT_EQ(store->GetInt(c.key, 7), c.expected);
    // An out-of-range number counts as present and reads clamped, while text or a fraction counts
    // as absent and reads as the fallback.
    EXPECT_EQ(store->HasKey(c.key), c.has_key);
    int mentions = 0;
    for (const LogLine& line : log.Lines()) {
      // The quotes are part of the search, so a line about "numeric text" is not counted for the
      // key "text".
      if (line.text.find("\"" + std::string(c.key) + "\"") != std::string::npos) ++mentions;
    }
    EXPECT_EQ(mentions, c.logged ? 1 : 0);
  }
  // Writing a proper value over a bad one repairs it.
  store->SetInt("text", 4);
  EXPECT_EQ(store->GetInt("text", 7), 4);
}

// Another program (a backup, the sqlite3 shell) holding the store's write lock: a save never
// waits the frame out, the value is kept and read back, one line says so, and it reaches the
// disk on a later retry or when the store closes.
TEST_F(PrefStoreTest, WritesToALockedStoreAreKeptAndSavedOnceItIsFree) {
  auto store = PrefStore::Open(path_);
  ASSERT_NE(store, nullptr);
  store->SetInt("UnlockLevels", 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // Reads through the second connection, so it sees what has reached the database and not what the
  // store still holds in memory. A key with no row gives -1, a value this test does not store.
  auto onDisk = [&](const std::string& key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    int value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return value;
  };
  auto lock = [&] {
    // In WAL mode this blocks other writers but not readers, so the store can still read while its
    // saves are refused.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  auto unlock = [&] {
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  };

  LogCapture log;
  lock();
  store->SetInt("UnlockLevels", 2);
  store->SetInt("Coins", 50);
  store->RetryPending();  // still locked: kept
  // One entry for each of the two keys; the failed retry neither drops nor duplicates them.
  EXPECT_EQ(store->pendingCount(), 2u);
  EXPECT_EQ(store->GetInt("UnlockLevels"), 2);
  EXPECT_EQ(store->GetInt("Coins"), 50);
  EXPECT_EQ(log.Count(LogLevel::Warn), 1) << "one line for the whole wait";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  unlock();
  // Freeing the lock saves nothing by itself. The file still has 1 while the store reads 2, until
  // RetryPending runs.
  EXPECT_EQ(onDisk("UnlockLevels"), 1);

  store->RetryPending();
  EXPECT_EQ(store->pendingCount(), 0u);
  EXPECT_EQ(onDisk("UnlockLevels"), 2);
  EXPECT_EQ(onDisk("Coins"), 50);

  // Kept at exit: closing the store saves what the retries had not.
  lock();
  // Set under the lock and never retried, so 75 can reach the file only through the closing of the
  // store.
  store->SetInt("Coins", 75);
  unlock();
  store.reset();
  EXPECT_EQ(onDisk("Coins"), 75);
  sqlite3_close(other);
}

// Runs `check` (returning 0 for success) where file permissions hold: as root they do not, so
// then in a child process that has dropped to an unprivileged user.
int AsUnprivileged(const std::function<int()>& check) {
  // The check reports by return code because a failed EXPECT inside the child would not reach the
  // parent process.
  if (::geteuid() != 0) return check();
  pid_t child = ::fork();
  if (child == 0) {
    // The group is dropped first, since after setuid the process may no longer change it. 90 tells
    // a failed drop from the codes the check returns.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // 99 means the child did not exit normally, for example because a signal ended it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A store file that cannot be written must still give a playable run: its values are loaded into a
// memory store, and changes last for that run. The file and its side files must be left exactly as
// they were.
TEST_F(PrefStoreTest, ReadOnlyStoreFileGivesAMemoryStoreWithItsProgressAndLeavesNoSideFile) {
  struct Case {
    const char* name;
    bool folderReadOnly;  // no side file can be made beside it either
    bool walLeft;         // a value only in the write-ahead log (a run that was killed)
    int coins;            // what the run reads for the value in the log
  };
  const Case cases[] = {
      {"file read-only", false, false, 50},
      {"folder read-only too", true, false, 50},
      {"write-ahead log left beside it", false, true, 70},
  };
  // A folder needs its execute bits for the files in it to be reached; without write permission
  // none can be created or removed there.
  const auto rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's position in the array names its folder: 0, 1 or 2.
    const std::string dir = dir_ + "/" + std::to_string(&c - cases);
    const std::string path = dir + "/prefs.sqlite";
    fs::create_directories(dir);
    {
      auto store = PrefStore::Open(path);
      ASSERT_NE(store, nullptr);
      store->SetInt("CurrentLevel", 4);
      store->SetInt("Coins", 50);
    }
    if (c.walLeft) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      // Closing the last connection normally copies the log into the main file and deletes it.
      // These two settings prevent both, so the main file keeps 50 and the log alone holds 70.
      // Reading 70 later proves the log was taken into account.
      int keep = 1;
      sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 70 WHERE key = 'Coins'", nullptr,
                             nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
      ASSERT_TRUE(fs::exists(path + "-wal"));
    }
    // Records which side files exist beforehand, so the check afterwards can tell a new one from
    // one that was already there.
    std::vector<std::string> sides;
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      if (fs::exists(path + side)) sides.push_back(side);
    }
    const std::string before = ReadBytes(path);
    const std::string walBefore = ReadBytes(path + "-wal");
    const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path, r);
    for (const std::string& side : sides) fs::permissions(path + side, r);
    // When the folder is not read-only it is opened to everyone, so that the unprivileged user
    // could create a side file and its absence means something.
    fs::permissions(dir, c.folderReadOnly ? rx : fs::perms::all);
    int result = AsUnprivileged([&] {
      LogCapture log;
      auto store = PrefStore::Open(path);
      if (!store) return 1;
      if (store->path() != ":memory:") return 2;
      // In the log case a store copied from the main file alone would read 50 here and return 6.
      if (store->GetInt("CurrentLevel") != 4 || store->GetInt("Coins") != c.coins) return 6;
      store->SetInt("CurrentLevel", 5);  // works for this run
      if (store->GetInt("CurrentLevel") != 5) return 3;
      if (log.Count(LogLevel::Warn) != 1 || !log.Contains(LogLevel::Warn, "cannot be written")) {
        return 4;
      }
      if (log.Count(LogLevel::Error) != 0) return 5;
      return 0;
    });
    EXPECT_EQ(result, 0)
        << "1 no store, 2 not in memory, 3 no write, 4 warnings, 5 errors, 6 progress not read";
    // Restored before the checks so that the store can be opened for writing below and TearDown
    // can delete the folder.
    fs::permissions(dir, fs::perms::all);
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      const bool had = std::find(sides.begin(), sides.end(), side) != sides.end();
      EXPECT_EQ(fs::exists(path + side), had) << side;
    }
    EXPECT_EQ(ReadBytes(path), before);
    // Where there was no log, both reads give an empty string and compare equal.
    EXPECT_EQ(ReadBytes(path + "-wal"), walBefore);

    // Once writable again, the file opens as the store with its progress.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    // The side files were made read-only too, and SQLite has to write to them again once the store
    // is opened normally.
    for (const std::string& side : sides) {
      fs::permissions(path + side, fs::perms::owner_write, fs::perm_options::add);
    }
    auto store = PrefStore::Open(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), path);
    EXPECT_EQ(store->GetInt("CurrentLevel"), 4);
    // The 5 written during the read-only run is gone, since it lived in memory, while the 70 from
    // the log is still there.
    EXPECT_EQ(store->GetInt("Coins"), c.coins);
  }
}

TEST_F(PrefStoreTest, MainIsAWorkingMemoryStoreUntilOneIsSet) {
  PrefStore::SetMain(nullptr);
  PrefStore& memory = PrefStore::Main();
  EXPECT_EQ(memory.path(), ":memory:");
  memory.SetInt("k", 3);
  // Asking again must return the same memory store, not a new empty one.
  EXPECT_EQ(PrefStore::Main().GetInt("k"), 3);

  PrefStore::SetMain(PrefStore::Open(path_));
  EXPECT_EQ(PrefStore::Main().path(), path_);
  // Values set in the memory store are not carried over when a real one takes its place.
  EXPECT_FALSE(PrefStore::Main().HasKey("k"));

  ASSERT_TRUE(PrefStore::OpenMainInDataDir());
  EXPECT_EQ(PrefStore::Main().path(), Paths::Data("prefs.sqlite"));
  PrefStore::Main().SetInt("in data dir", 1);
  // Lets go of the main store before its file is opened by path and then deleted.
  PrefStore::SetMain(nullptr);
  EXPECT_EQ(PrefStore::Open(Paths::Data("prefs.sqlite"))->GetInt("in data dir"), 1);
  // This file lies outside dir_, so TearDown does not remove it, and a later run would find the
  // old value in it.
  fs::remove(Paths::Data("prefs.sqlite"));
}

}  // namespace
}  // namespace mb
