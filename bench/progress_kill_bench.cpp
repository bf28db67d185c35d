// The progress kill loop at length: 5,000 SIGKILLs of a child playing purchases, level clears
// and skips (tests/state/kill_loop.h), on a memory-backed folder and on the data folder's disk.
// Prints one JSON line: kills, half-written states found (must be 0), kills per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kill_loop.h"
#include "platform/core/paths.h"

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::stoi(argv[1]) : 5000;
  const std::string base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : mb::Paths::DataDir();
  const std::string dir = base + "/mb_progress_kill_bench_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PlayerPrefsManager::SetLevelCount(0);
  const auto start = std::chrono::steady_clock::now();
  const kill_loop::Result r = kill_loop::Run(dir + "/prefs.sqlite", kills, 3000, 2027);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(dir);
  if (!r.fault.empty()) std::fprintf(stderr, "%s\n", r.fault.c_str());
  std::printf(
      "{\"kills\": %d, \"half_written\": %d, \"kills_with_progress\": %d, "
      "\"kills_per_second\": %.1f}\n",
      r.kills, r.fault.empty() ? 0 : 1, r.progressed, seconds > 0 ? r.kills / seconds : 0.0);
  return r.fault.empty() ? 0 : 1;
}
