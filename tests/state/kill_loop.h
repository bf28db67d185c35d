// The kill loop over the game's progress writes: a child process plays purchases, level clears
// and skips through PlayerPrefsManager as fast as the store takes them, and is killed with
// SIGKILL at a random moment; the parent then opens the store and checks that what belongs
// together is all there or not at all. Shared by the durability test and its benchmark.
//
// The child's rules make every whole state satisfy, with K clears, P bikes bought, S skips:
//   Stars<j> = 3 for exactly K levels, TotalStars = 3 K, UnlockLevels = K + S,
//   CurrentLevel = S, AvailableCredit = kStartCoins + kClearCoins K - kPrice P.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/pref_store.h"
#include "state/player_prefs_manager.h"

namespace kill_loop {

constexpr int kBikes = 8;
constexpr int kLevels = 60;  // the child starts over before it runs out of levels
constexpr int32_t kStartCoins = 1000, kClearCoins = 100, kPrice = 150;

inline std::string Bike(int i) { return "Bike " + std::to_string(i); }

// Every key back to the start, in one transaction too.
inline void Reset(mb::PrefStore& store) {
  std::vector<std::pair<std::string, int32_t>> values{{"UnlockLevels", 0},
                                                      {"TotalStars", 0},
                                                      {"CurrentLevel", 0},
                                                      {"AvailableCredit", kStartCoins}};
  for (int j = 0; j < kLevels; ++j) values.emplace_back("Stars" + std::to_string(j), 0);
  for (int i = 0; i < kBikes; ++i) values.emplace_back("CharacterUnlockStatus" + Bike(i), 0);
  store.SetInts(values);
}

// Child side: never returns. Says on `ready` when the store is open and play begins.
[[noreturn]] inline void PlayUntilKilled(const std::string& path, uint32_t seed, int ready) {
  auto opened = mb::PrefStore::Open(path);
  if (!opened) _exit(3);
  mb::PrefStore::SetMain(std::move(opened));
  const char go = 1;
  if (write(ready, &go, 1) != 1) _exit(4);
  mb::PrefStore& store = mb::PrefStore::Main();
  std::minstd_rand random(seed);
  for (;;) {
    using PPM = PlayerPrefsManager;
    const int32_t unlocked = PPM::GetUnlockLevels();
    if (unlocked >= kLevels - 1) {
      Reset(store);
      continue;
    }
    switch (random() % 3) {
      case 0: {  // a clear of the highest unlocked level, 3 stars
        PPM::LevelClear clear;
        clear.unlockLevels = unlocked + 1;
        clear.credit = kClearCoins;
        clear.levelStars = std::make_pair(3, unlocked);
        clear.totalStars = PPM::TotalStars() + 3;
        PPM::RecordLevelClear(clear);
        break;
      }
      case 1: {  // the first bike still locked
        int i = 0;
        while (i < kBikes && PPM::GetChracterUnlockStatus(Bike(i))) ++i;
        if (i == kBikes) {
          Reset(store);
        } else {
          (void)PPM::UseCreditToUnlockCharacter(kPrice, Bike(i));
        }
        break;
      }
      default:  // a skip
        PPM::SkipLevel(PPM::CurrentLevel() + 1);
        break;
    }
  }
}

struct State {
  int32_t clears = 0, bought = 0, skips = 0;
};

// Empty when the store at `path` is a whole state; else what is wrong.
inline std::string Check(const std::string& path, State& state) {
  auto store = mb::PrefStore::Open(path);
  if (!store) return "the store does not open";
  int32_t threes = 0, bought = 0;
  for (int j = 0; j < kLevels; ++j) {
    const int32_t s = store->GetInt("Stars" + std::to_string(j));
    if (s == 3) ++threes;
    if (s != 0 && s != 3) return "Stars" + std::to_string(j) + " = " + std::to_string(s);
  }
  for (int i = 0; i < kBikes; ++i) bought += store->GetInt("CharacterUnlockStatus" + Bike(i));
  const int32_t total = store->GetInt("TotalStars"), unlock = store->GetInt("UnlockLevels");
  const int32_t current = store->GetInt("CurrentLevel"), coins = store->GetInt("AvailableCredit");
  const std::string seen = " (stars at 3: " + std::to_string(threes) + ", TotalStars " +
                           std::to_string(total) + ", UnlockLevels " + std::to_string(unlock) +
                           ", CurrentLevel " + std::to_string(current) + ", bikes " +
                           std::to_string(bought) + ", coins " + std::to_string(coins) + ")";
  if (total != 3 * threes) return "TotalStars does not match the stars" + seen;
  if (unlock != threes + current) return "UnlockLevels does not match clears and skips" + seen;
  if (coins != kStartCoins + kClearCoins * threes - kPrice * bought) {
    return "the coins do not match clears and purchases" + seen;
  }
  state = {threes, bought, current};
  return {};
}

struct Result {
  int kills = 0;
  std::string fault;        // the first half-written state found, if any
  int progressed = 0;       // kills after which the state had moved on
  int stoppedByItself = 0;  // children that ended before the kill (should be none)
};

// `kills` rounds on a fresh store at `path`: start a child, let it play up to `maxMicros` once
// its store is open, kill it, check the store.
inline Result Run(const std::string& path, int kills, int maxMicros, uint32_t seed) {
  Result result;
  {
    auto store = mb::PrefStore::Open(path);
    if (!store) return {0, "cannot make the store", 0, 0};
    Reset(*store);
  }
  std::minstd_rand random(seed);
  State last;
  for (int k = 0; k < kills; ++k) {
    const uint32_t childSeed = uint32_t(random());
    const int wait = int(random() % uint32_t(maxMicros + 1));
    int ready[2];
    if (pipe(ready) != 0) return {k, "pipe failed", result.progressed, result.stoppedByItself};
    pid_t pid = fork();
    if (pid < 0) return {k, "fork failed", result.progressed, result.stoppedByItself};
    if (pid == 0) {
      close(ready[0]);
      PlayUntilKilled(path, childSeed, ready[1]);
    }
    close(ready[1]);
    char go = 0;
    const bool started = read(ready[0], &go, 1) == 1;
    close(ready[0]);
    if (started) usleep(useconds_t(wait));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++result.stoppedByItself;
    ++result.kills;
    State now;
    result.fault = Check(path, now);
    if (!result.fault.empty()) {
      result.fault = "after kill " + std::to_string(k + 1) + ": " + result.fault;
      return result;
    }
    if (now.clears != last.clears || now.bought != last.bought || now.skips != last.skips) {
      ++result.progressed;
    }
    last = now;
  }
  return result;
}

}  // namespace kill_loop
