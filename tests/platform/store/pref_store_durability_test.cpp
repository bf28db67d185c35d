// A writer killed with SIGKILL keeps every write that had returned. The child reports each
// returned SetInt through a pipe; whatever the parent has read (plus what is still in the pipe
// after the kill) must be in the file when it is opened again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/paths.h"
#include "platform/store/pref_store.h"

namespace mb {
namespace {

namespace fs = std::filesystem;

// Child side: never returns. Writes "k<i>" = i, then "last" = i, then reports i.
[[noreturn]] void WriteUntilKilled(const std::string& path, int report_fd) {
  auto store = PrefStore::Open(path);
  if (!store) _exit(3);
  for (int32_t i = 1;; ++i) {
    store->SetInt("k" + std::to_string(i), i);
    store->SetInt("last", i);
    if (write(report_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
  }
}

// Reads reports until `wanted` have arrived (or the pipe closes); returns the last one.
int32_t ReadReports(int fd, int32_t last, int32_t wanted) {
  int32_t value = 0;
  size_t got = 0;
  char* bytes = reinterpret_cast<char*>(&value);
  while (wanted < 0 || last < wanted) {
    ssize_t n = read(fd, bytes + got, sizeof value - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (got == sizeof value) {
      last = value;
      got = 0;
    }
  }
  return last;
}

TEST(PrefStoreDurability, KilledWriterKeepsEveryWriteThatReturned) {
  const std::string dir = Paths::DataDir() + "/store_durability";
  // Kill points from the first write to well past WAL auto-checkpoints.
  for (int32_t kill_after : {1, 7, 120, 700, 2500}) {
    SCOPED_TRACE("killed after report " + std::to_string(kill_after));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = dir + "/prefs.sqlite";

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      WriteUntilKilled(path, fds[1]);
    }
    close(fds[1]);
    int32_t reported = ReadReports(fds[0], 0, kill_after);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Reports already in the pipe also came from writes that had returned.
    reported = ReadReports(fds[0], reported, -1);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, status " << status;
    ASSERT_GE(reported, kill_after);

    auto store = PrefStore::Open(path);
    ASSERT_NE(store, nullptr);
    int32_t missing = 0, first_missing = 0;
    for (int32_t i = 1; i <= reported; ++i) {
      if (store->GetInt("k" + std::to_string(i), -1) != i) {
        if (missing++ == 0) first_missing = i;
      }
    }
    EXPECT_EQ(missing, 0) << "first lost write: k" << first_missing << " of " << reported;
    // The write in flight at the kill may or may not have landed, but never out of order.
    int32_t last = store->GetInt("last", -1);
    EXPECT_TRUE(last == reported || last == reported + 1) << "last = " << last;
    if (last == reported + 1) {
      EXPECT_EQ(store->GetInt("k" + std::to_string(last), -1), last);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mb
