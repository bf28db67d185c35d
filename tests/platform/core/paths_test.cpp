#include "platform/core/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace mb {
namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "mb_paths_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ASSERT_TRUE(Paths::MakeDirs(dir_));
    savedAssets_ = Paths::AssetDir();
    savedData_ = Paths::DataDir();
  }
  void TearDown() override {
    Paths::SetAssetDir(savedAssets_);
    Paths::SetDataDir(savedData_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string dir_, savedAssets_, savedData_;
};

TEST_F(PathsTest, AssetPaths) {
  Paths::SetAssetDir("/game/assets");
  EXPECT_EQ(Paths::AssetDir(), "/game/assets");
  EXPECT_EQ(Paths::Asset("scenes/a.json"), "/game/assets/scenes/a.json");
  Paths::SetAssetDir("/game/assets/");
  EXPECT_EQ(Paths::Asset("settings.json"), "/game/assets/settings.json");
}

// The program finds its assets wherever it was started from: the folder the user names (and
// only that one), else a folder beside or above the executable that holds the game's files.
TEST_F(PathsTest, LocatesTheAssets) {
  const char* saved = std::getenv("MOTORBIKE_ASSET_DIR");
  const std::string savedEnv = saved ? saved : "";
  const std::string good = dir_ + "/good", bare = dir_ + "/bare";
  ASSERT_TRUE(Paths::MakeDirs(good + "/scenes") && Paths::MakeDirs(bare));
  ASSERT_TRUE(Paths::WriteText(good + "/settings.json", "{}") &&
              Paths::WriteText(good + "/levels.json", "{}"));

  setenv("MOTORBIKE_ASSET_DIR", good.c_str(), 1);
  EXPECT_EQ(Paths::LocateAssetDir(), fs::path(good).lexically_normal().string());
  std::vector<std::string> tried;
  setenv("MOTORBIKE_ASSET_DIR", bare.c_str(), 1);
  EXPECT_EQ(Paths::LocateAssetDir(&tried), "") << "a named folder without assets is no guess";
  EXPECT_EQ(tried, std::vector<std::string>{bare});

  unsetenv("MOTORBIKE_ASSET_DIR");
  // This test program sits inside a build folder, which links the source tree's assets.
  const std::string found = Paths::LocateAssetDir();
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(fs::is_regular_file(fs::path(found) / "levels.json"));
  EXPECT_FALSE(Paths::ExecutableDir().empty());
  if (saved) setenv("MOTORBIKE_ASSET_DIR", savedEnv.c_str(), 1);
}

TEST_F(PathsTest, DataDirCreatedOnFirstUse) {
  std::string data = dir_ + "/nested/data";
  Paths::SetDataDir(data);
  EXPECT_FALSE(Paths::Exists(data));  // not before it is used
  EXPECT_EQ(Paths::DataDir(), data);
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_EQ(Paths::Data("prefs.sqlite"), data + "/prefs.sqlite");
}

TEST_F(PathsTest, WriteReadRoundTrip) {
  std::string path = dir_ + "/file.txt";
  EXPECT_FALSE(Paths::Exists(path));
  EXPECT_FALSE(Paths::ReadText(path).has_value());
  ASSERT_TRUE(Paths::WriteText(path, "first"));
  EXPECT_TRUE(Paths::Exists(path));
  EXPECT_EQ(Paths::ReadText(path), std::optional<std::string>("first"));
  ASSERT_TRUE(Paths::WriteText(path, std::string("second\0with nul\n", 16)));
  EXPECT_EQ(Paths::ReadText(path),
            std::optional<std::string>(std::string("second\0with nul\n", 16)));
  ASSERT_TRUE(Paths::WriteText(path, ""));
  EXPECT_EQ(Paths::ReadText(path), std::optional<std::string>(""));
  // Nothing but the file itself is left in the folder (the temporary file was renamed).
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "file.txt");
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(PathsTest, LargeFileAndConcurrentWriters) {
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  std::string path = dir_ + "/big.txt";
  ASSERT_TRUE(Paths::WriteText(path, big));
  EXPECT_EQ(Paths::ReadText(path), std::optional<std::string>(big));

  // Writers racing on one file: the file always holds one whole text.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(Paths::WriteText(path, std::string(1000, static_cast<char>('A' + t))));
      }
    });
  }
  for (auto& th : threads) th.join();
  auto text = Paths::ReadText(path);
  ASSERT_TRUE(text.has_value());
  ASSERT_EQ(text->size(), 1000u);
  EXPECT_EQ(*text, std::string(1000, (*text)[0]));
}

TEST_F(PathsTest, Failures) {
  EXPECT_FALSE(Paths::WriteText(dir_ + "/missing/folder/file.txt", "x"));
  EXPECT_FALSE(Paths::ReadText(dir_).has_value());  // a folder is not a text file
  EXPECT_FALSE(Paths::MakeDirs(""));
  ASSERT_TRUE(Paths::WriteText(dir_ + "/plain", "x"));
  EXPECT_FALSE(Paths::MakeDirs(dir_ + "/plain/sub"));  // a file is in the way
}

// Only regular files are read, and only up to the cap: a device, a FIFO or a huge file given as
// a scene, ride or settings file would otherwise block or grow memory without end.
TEST_F(PathsTest, ReadsOnlyRegularFilesUpToTheCap) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir_ + "/huge";
  {
    std::FILE* f = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A sparse file: its size is past the cap without writing that much.
    ASSERT_EQ(::ftruncate(::fileno(f), off_t(Paths::kMaxReadBytes) + 1), 0);
    std::fclose(f);
  }
  struct Case {
    std::string path;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"/dev/zero", "not a regular file"}, {fifo, "not a regular file"},
      {dir_, "not a regular file"},        {huge, "larger than 32 MB"},
      {dir_ + "/absent", "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_FALSE(Paths::ReadText(c.path, &why).has_value());
    EXPECT_EQ(why, c.why);
  }
  ASSERT_TRUE(Paths::WriteText(dir_ + "/fits", std::string(1000, 'x')));
  EXPECT_EQ(Paths::ReadText(dir_ + "/fits")->size(), 1000u);
}

// The atomic writer's rename would put a regular file in place of whatever the name held: it
// writes only over a regular file or a new name, and output flags keep off the data folder.
TEST_F(PathsTest, OutputsNeverReplaceAnythingButARegularFile) {
  Paths::SetDataDir(dir_ + "/data");
  ASSERT_TRUE(Paths::MakeDirs(Paths::DataDir()));
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(Paths::MakeDirs(dir_ + "/folder"));
  ASSERT_TRUE(Paths::WriteText(Paths::Data("prefs.sqlite"), "store"));
  ASSERT_TRUE(Paths::WriteText(dir_ + "/old.png", "old"));
  fs::create_symlink(fifo, dir_ + "/link-to-fifo");
  fs::create_symlink(Paths::Data("prefs.sqlite"), dir_ + "/link-to-store");

  EXPECT_FALSE(Paths::WriteText(fifo, "x"));
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO is still there";
  EXPECT_FALSE(Paths::WriteText(dir_ + "/folder", "x"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/folder"));
  EXPECT_FALSE(Paths::WriteText(dir_ + "/link-to-fifo", "x"));
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }

  struct Case {
    std::string path;
    std::string why;  // empty: may be written
  };
  const std::string inData =
      "lies inside the data folder " + dir_ + "/data, which holds the progress store";
  const std::vector<Case> cases = {
      {Paths::Data("prefs.sqlite"), inData},
      {Paths::Data("motorbike.lock"), inData},
      {Paths::Data("new.png"), inData},
      {Paths::DataDir(), inData},
      {dir_ + "/folder/../data/./prefs.sqlite", inData},
      {dir_ + "/link-to-store", inData},
      {fifo, "is not a regular file"},
      {dir_ + "/link-to-fifo", "is not a regular file"},
      {dir_ + "/folder", "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {dir_ + "/no/such/shot.png", "is in no folder that exists"},
      {dir_ + "/data-not-the-data-folder.png", ""},
      {dir_ + "/old.png", ""},
      {dir_ + "/folder/new.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Paths::RefuseOutputFile(c.path), c.why);
  }
  EXPECT_EQ(Paths::RefuseOutputFolder(Paths::Data("sounds")), inData);
  EXPECT_EQ(Paths::RefuseOutputFolder(fifo), "is not a folder");
  EXPECT_EQ(Paths::RefuseOutputFolder(dir_ + "/sounds"), "");
  EXPECT_EQ(Paths::ReadText(Paths::Data("prefs.sqlite")), std::optional<std::string>("store"));
}

// One copy of the game per data folder: the lock file is held while another process (here:
// another open file description, as a second copy would have) holds it.
TEST_F(PathsTest, DataFolderLockRefusesASecondHolder) {
  Paths::SetDataDir(dir_ + "/data");
  ASSERT_TRUE(Paths::MakeDirs(Paths::DataDir()));
  const std::string lockFile = Paths::Data("motorbike.lock");
  int other = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  std::string error;
  EXPECT_FALSE(Paths::LockDataDir(error));
  EXPECT_EQ(error, "another copy of the game is already using the data folder " + dir_ + "/data");
  ::close(other);  // the other copy exits

  error.clear();
  EXPECT_TRUE(Paths::LockDataDir(error)) << error;
  EXPECT_TRUE(Paths::LockDataDir(error)) << "taking it again is a no-op";
  int late = ::open(lockFile.c_str(), O_RDWR);
  ASSERT_GE(late, 0);
  EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0) << "held for the rest of the process";
  ::close(late);
}

TEST_F(PathsTest, MakeDirsRecursive) {
  std::string deep = dir_ + "/a/b/c/d";
  EXPECT_TRUE(Paths::MakeDirs(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(Paths::MakeDirs(deep));  // already there is fine
  EXPECT_TRUE(Paths::Exists(deep));
}

}  // namespace
}  // namespace mb
