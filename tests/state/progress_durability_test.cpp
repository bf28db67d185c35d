// A process killed at any moment leaves whole progress: purchases, level clears and skips are
// each stored all or none (kill_loop.h says what "whole" means).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kill_loop.h"
#include "platform/core/paths.h"

namespace {

TEST(ProgressDurability, KilledAtRandomMomentsTheStoreIsNeverHalfWritten) {
  // A kill loses no page cache, so a memory-backed folder tests the same thing, only with the
  // child writing far more often between kills than fsyncs to a disk would let it.
  const std::string base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : mb::Paths::DataDir();
  const std::string dir = base + "/mb_progress_durability_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PlayerPrefsManager::SetLevelCount(0);  // the child's own levels, not the shipped list
  // 600 kills of a child that plays for up to 3 ms each: a few seconds on a loaded machine.
  const kill_loop::Result r = kill_loop::Run(dir + "/prefs.sqlite", 600, 3000, 24);
  EXPECT_EQ(r.fault, "");
  EXPECT_EQ(r.kills, 600);
  EXPECT_EQ(r.stoppedByItself, 0);
  // Kills that found the child mid-play, not before its first write.
  EXPECT_GT(r.progressed, 100) << "the child rarely got to write before the kill";
  std::filesystem::remove_all(dir);
}

}  // namespace
