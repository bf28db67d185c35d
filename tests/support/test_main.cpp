#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/core/paths.h"

int main(int argc, char** argv) {
  // No display and no sound card needed: GL on the offscreen driver, OpenAL's null output.
  setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/0);
  setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);
  testing::InitGoogleTest(&argc, argv);
  mb::Paths::SetAssetDir(MB_ASSET_DIR);
  // Tests never touch the player's real data folder.
  std::string scratch = testing::TempDir() + "mb_test_data_" + std::to_string(::getpid());
  mb::Paths::SetDataDir(scratch);
  mb::Log::SetConsoleLevel(mb::LogLevel::Error);
  return RUN_ALL_TESTS();
}
