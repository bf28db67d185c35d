/*
 * Checks the application key, counts sessions and keeps an event log on disk. StartSession either
 * refuses a malformed key or opens a session, and both paths go through LogEvent, which reads the
 * whole log, adds one line, drops the oldest beyond the limit and writes everything back.
 * Analytics::service() hands out one static instance, so its callers share the log level and
 * session count.
 */
#include "platform/sdk/analytics.h"

#include <chrono>
#include <deque>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"

namespace mb {

bool IsValidAnalyticsKey(const std::string& key) {
  if (key.size() != 20) return false;
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

AnalyticsService& Analytics::service() {
  static AnalyticsService s;
  return s;
}

std::string Analytics::LogPath() { return Paths::Data("analytics.jsonl"); }

void AnalyticsService::StartSession(const std::string& iosKey, const std::string& androidKey) {
  (void)iosKey;  // no iOS build
  if (!IsValidAnalyticsKey(androidKey)) {
    // Level None silences the warning only; the refusal still goes to the event file.
    if (level_ != AnalyticsLogLevel::None) {
      Log::Warn("analytics: the key is not 20 upper-case letters or digits; no session");
    }
    LogEvent("session_refused", {{"reason", "malformed key"}});
    return;
  }
  started_ = true;
  // Counted before the event is built, so the first session is logged as 1.
  ++sessions_;
  LogEvent("session_start",
           {{"session", sessions_},
            {"platform", CurrentPlatform() == RuntimePlatform::Phone ? "phone" : "desktop"},
            {"package", Settings::Get("PackageName")}});
  if (level_ == AnalyticsLogLevel::Debug || level_ == AnalyticsLogLevel::All) {
    Log::Info("analytics: session " + std::to_string(sessions_) + " started");
  }
}

void AnalyticsService::LogEvent(const std::string& name, const nlohmann::json& fields) {
  // Anything but a JSON object is dropped. The two keys set below replace fields of the same name.
  nlohmann::json line = fields.is_object() ? fields : nlohmann::json::object();
  line["event"] = name;
  line["unix_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  // Keep the newest lines only, and write the whole file atomically: a crash never leaves a
  // torn line behind.
  std::deque<std::string> lines;
  if (auto text = Paths::ReadText(Analytics::LogPath())) {
    std::istringstream in(*text);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty()) lines.push_back(l);
    }
  }
  // dump() escapes newlines inside strings, so one event stays one line. With 500 lines on file
  // this makes 501, and the loop drops the oldest.
  lines.push_back(line.dump());
  while (int(lines.size()) > kAnalyticsMaxLines) lines.pop_front();
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  if (!Paths::WriteText(Analytics::LogPath(), out) && level_ != AnalyticsLogLevel::None) {
    Log::Warn("analytics: cannot write " + Analytics::LogPath());
  }
}

void AnalyticsService::Reset() {
  level_ = AnalyticsLogLevel::CriticalOnly;
  started_ = false;
  sessions_ = 0;
}

}  // namespace mb
