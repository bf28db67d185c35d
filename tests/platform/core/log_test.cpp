/*
 * Exercises the logger through scoped captures: constructing a LogCapture starts recording, lines
 * logged while it lives are read back in order, and destruction ends it. The cases cover exact
 * text and levels, nesting, logging from worker threads and the running error count. Log state is
 * shared by the whole process, so a capture sees other threads' lines, and the error count is
 * compared with a starting value.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace mb {
namespace {

TEST(Log, CaptureRecordsLevelsAndText) {
  LogCapture capture;
  Log::Info("hello info");
  Log::Warn("careful now");
  Log::Error("it broke: {} {0} %s");  // braces and percent signs are plain text
  std::vector<LogLine> lines = capture.Lines();
  // Fatal on mismatch, because the indexing below would read past the end of a shorter vector.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_EQ(lines[0].text, "hello info");
  EXPECT_EQ(lines[1].level, LogLevel::Warn);
  EXPECT_EQ(lines[1].text, "careful now");
  EXPECT_EQ(lines[2].level, LogLevel::Error);
  EXPECT_EQ(lines[2].text, "it broke: {} {0} %s");

  EXPECT_TRUE(capture.Contains("careful"));
  EXPECT_TRUE(capture.Contains(LogLevel::Warn, "careful"));
  EXPECT_FALSE(capture.Contains(LogLevel::Error, "careful"));
  EXPECT_FALSE(capture.Contains("absent"));
  EXPECT_EQ(capture.Count(LogLevel::Info), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warn), 1);
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);

  capture.Clear();
  EXPECT_TRUE(capture.Lines().empty());
  Log::Info("after clear");
  EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(Log, ConsoleLevelDoesNotFilterCaptures) {
  Log::SetConsoleLevel(LogLevel::Error);
  LogCapture capture;
  Log::Info("quiet info");
  Log::Warn("quiet warn");
  EXPECT_TRUE(capture.Contains(LogLevel::Info, "quiet info"));
  EXPECT_TRUE(capture.Contains(LogLevel::Warn, "quiet warn"));
}

TEST(Log, CapturesNest) {
  LogCapture outer;
  Log::Info("one");
  {
    // Opened after "one", so it holds only "two"; the outer capture must still receive "two" while
    // this one is alive.
    LogCapture inner;
    Log::Info("two");
    EXPECT_FALSE(inner.Contains("one"));
    EXPECT_TRUE(inner.Contains("two"));
    EXPECT_EQ(inner.Lines().size(), 1u);
  }
  Log::Info("three");
  std::vector<LogLine> lines = outer.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "one");
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_EQ(lines[2].text, "three");
}

TEST(Log, CaptureSeesOtherThreads) {
  LogCapture capture;
  std::thread worker([] { Log::Warn("from the worker thread"); });
  // Joining first guarantees the line has been logged before the check.
  worker.join();
  EXPECT_TRUE(capture.Contains(LogLevel::Warn, "from the worker thread"));
}

TEST(Log, ManyThreadsLoseNoLine) {
  LogCapture capture;
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  for (auto& th : threads) th.join();
  // Exactly 8 * 200 = 1600: a lost line or a duplicated one fails.
  EXPECT_EQ(capture.Count(LogLevel::Info), kThreads * kLines);
  EXPECT_TRUE(capture.Contains("thread 7 line 199"));
}

TEST(Log, ErrorCountCountsEveryError) {
  // Earlier tests in the same process may already have logged errors, so only the increase is
  // checked.
  int before = Log::ErrorCount();
  Log::Error("counted without a capture");
  {
    LogCapture capture;
    Log::Error("counted with a capture");
  }
  Log::Warn("a warning is not an error");
  Log::Info("nor is info");
  // One error outside a capture and one inside give 2; the warning and info add nothing.
  EXPECT_EQ(Log::ErrorCount(), before + 2);
  std::thread worker([] { Log::Error("counted on another thread"); });
  worker.join();
  EXPECT_EQ(Log::ErrorCount(), before + 3);
}

}  // namespace
}  // namespace mb
