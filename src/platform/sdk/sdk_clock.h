// Internal to the SDK stand-ins: timers on unscaled time, advanced at the end of every frame,
// and the display-ad SDK's own callback thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/loop/engine.h"

namespace mb::sdk_detail {

class SdkClock final : public EngineSystem {
 public:
  static SdkClock& Get();
  // Runs `work` on the main thread after `seconds` of real time (at the end of a frame).
  void After(float seconds, std::function<void()> work);
  void EndFrame() override;
  void Reset();

 private:
  SdkClock() = default;
  struct Timer {
    double due;  // seconds of unscaled time
    std::function<void()> work;
  };
  double now_ = 0;  // seconds of real time seen by this clock
  std::vector<Timer> timers_;
};

// A worker thread that raises SDK events off the main thread, as a real SDK's platform
// callbacks may. Where threads are not available (browser build) events go through the
// engine's main-thread queue instead.
class CallbackThread {
 public:
  static CallbackThread& Get();
  void Run(std::function<void()> task);
  // Tests: waits until every queued event has run (bounded); false on time-out.
  bool WaitIdle(double seconds);
  bool onOwnThread() const;

 private:
  CallbackThread() = default;
  ~CallbackThread();
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace mb::sdk_detail
