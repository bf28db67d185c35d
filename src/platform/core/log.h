// Diagnostic log on spdlog. Tests capture lines with LogCapture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mb {

enum class LogLevel { Info, Warn, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warn(std::string_view text);
  static void Error(std::string_view text);
  // Lines below this level are not printed (captures still see every line).
  static void SetConsoleLevel(LogLevel level);
  // Every Error logged since process start (headless outcome lines report it).
  static int ErrorCount();
  // `text` with control characters written as \n, \r, \t or \xNN, so that it stays on one
  // line. Every logged line goes through it; one-line errors printed elsewhere use it too.
  static std::string Escape(std::string_view text);
};

// While alive, records every line logged (on any thread). Nestable.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // True when some line contains `fragment` (at `level`, if given).
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace mb
