// Stand-in for the analytics SDK: one service object, a log level, sessions. Session events are
// appended as JSON lines to the data folder's analytics.jsonl (the newest kAnalyticsMaxLines
// kept). The application key is checked but never written anywhere, nor logged.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace mb {

enum class AnalyticsLogLevel { None, CriticalOnly, Debug, All };

class AnalyticsService {
 public:
  void SetLogLevel(AnalyticsLogLevel level) { level_ = level; }
  AnalyticsLogLevel logLevel() const { return level_; }
  // Starts a session for this platform's key (the Android key on phones and desktops alike).
  // A key that is not 20 upper-case letters or digits is refused (and the refusal recorded).
  void StartSession(const std::string& iosKey, const std::string& androidKey);
  bool sessionStarted() const { return started_; }
  int sessionsStarted() const { return sessions_; }
  // Appends one event line {"event": name, ...fields}.
  void LogEvent(const std::string& name, const nlohmann::json& fields = nlohmann::json::object());

  void Reset();

 private:
  AnalyticsLogLevel level_ = AnalyticsLogLevel::CriticalOnly;
  bool started_ = false;
  int sessions_ = 0;
};

class Analytics {
 public:
  static AnalyticsService& service();
  // Where the event lines go.
  static std::string LogPath();
};

constexpr int kAnalyticsMaxLines = 500;

// True for a well-formed analytics key: 20 characters, upper-case letters and digits.
bool IsValidAnalyticsKey(const std::string& key);

}  // namespace mb
