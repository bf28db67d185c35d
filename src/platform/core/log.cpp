/*
 * Sends log lines to stderr through spdlog and to the LogCapture objects alive at that moment.
 * Info, Warn and Error all go through Write, which escapes the text, counts errors, copies the
 * line to the captures and then applies the console level. One mutex guards the capture list and
 * the captured lines, while the counter and the level are atomics read without it.
 */
#include "platform/core/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace mb {

namespace {

struct CaptureBuffer {
  std::vector<LogLine> lines;  // guarded by State::mutex
};

struct State {
  std::mutex mutex;                      // guards captures and every capture's lines
  std::vector<CaptureBuffer*> captures;  // live captures, oldest first
  std::atomic<int> errorCount{0};
  std::atomic<int> consoleLevel{static_cast<int>(LogLevel::Info)};
  std::shared_ptr<spdlog::logger> logger;

  State() {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    sink->set_pattern("[%^%l%$] %v");
    logger = std::make_shared<spdlog::logger>("mb", std::move(sink));
    // The logger lets everything through, which leaves consoleLevel as the one filter.
    logger->set_level(spdlog::level::trace);
    // Flushing after each line keeps the latest output from being lost in a buffer if the process
    // dies.
    logger->flush_on(spdlog::level::trace);
  }
};

// Never destroyed, so that code running during static destruction can still log.
State& GetState() {
  static State* state = new State();
  return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return spdlog::level::info;
}

void Write(LogLevel level, std::string_view raw) {
  // Lines often carry outside input (a ride's key name, a feed's address): a newline in it
  // must not forge or break a line.
  const std::string escaped = Log::Escape(raw);
  const std::string_view text = escaped;
  State& s = GetState();
  // Counted before the console filter, so hidden errors still show up in ErrorCount().
  if (level == LogLevel::Error) s.errorCount.fetch_add(1, std::memory_order_relaxed);
  {
    // The lock ends before the console write, so slow output does not block captures. Lines from
    // different threads can therefore appear in another order on the console than in a capture.
    std::lock_guard<std::mutex> lock(s.mutex);
    for (CaptureBuffer* capture : s.captures) {
      capture->lines.push_back(LogLine{level, std::string(text)});
    }
  }
  if (static_cast<int>(level) >= s.consoleLevel.load(std::memory_order_relaxed)) {
    // The string_view overload prints the text as is (no format parsing of braces).
    s.logger->log(ToSpd(level), spdlog::string_view_t(text.data(), text.size()));
  }
}

}  // namespace

// Deriving from CaptureBuffer lets State list captures without knowing LogCapture's private type.
struct LogCapture::Impl : CaptureBuffer {};

std::string Log::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test;
    // unsigned, they are copied unchanged, which keeps UTF-8 text intact.
    unsigned char ch = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (ch < 0x20 || ch == 0x7f) {
      // An escape such as \x1b takes four characters plus the terminator.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warn(std::string_view text) { Write(LogLevel::Warn, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::SetConsoleLevel(LogLevel level) {
  GetState().consoleLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}

int Log::ErrorCount() { return GetState().errorCount.load(std::memory_order_relaxed); }

// Registration is the last step, so a capture sees only lines written after it, including those
// below the console level.
LogCapture::LogCapture() : impl_(new Impl()) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.captures.push_back(impl_);
}

LogCapture::~LogCapture() {
  State& s = GetState();
  {
    // Unregistering under the lock comes before the delete: Write appends under the same lock, so
    // it cannot reach a freed buffer.
    std::lock_guard<std::mutex> lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), impl_), s.captures.end());
  }
  delete impl_;
}

std::vector<LogLine> LogCapture::Lines() const {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The copy is made while the lock is held, so the caller can read it as other threads log on.
  return impl_->lines;
}

// The search runs on escaped text: a newline in the message must be looked for as a backslash and
// an n.
bool LogCapture::Contains(std::string_view fragment) const {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const LogLine& line : impl_->lines) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const LogLine& line : impl_->lines) {
    // Level and fragment must match on the same line.
    if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

int LogCapture::Count(LogLevel level) const {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  int n = 0;
  for (const LogLine& line : impl_->lines) {
    if (line.level == level) ++n;
  }
  return n;
}

void LogCapture::Clear() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The capture stays registered and goes on collecting; ErrorCount() is not reset.
  impl_->lines.clear();
}

}  // namespace mb
