/*
 * Runs delayed work on the main thread and queued tasks on a worker thread. After files a timer
 * against the clock's running total; EndFrame adds the frame's unscaled delta, fires what is due,
 * then advances the ad screens. Run feeds a mutex-guarded queue that Loop drains one task at a
 * time.
 */
#include "platform/sdk/sdk_clock.h"

#include <chrono>

#include "platform/loop/time.h"
#include "platform/sdk/ad_screen.h"

namespace mb::sdk_detail {

SdkClock& SdkClock::Get() {
  // Never destroyed: the engine keeps a pointer to it for the life of the process.
  static SdkClock* clock = new SdkClock();
  return *clock;
}

void SdkClock::After(float seconds, std::function<void()> work) {
  // Counted from the last EndFrame: with now_ at 2.0, a delay of 0.5 is due at 2.5, so frames of
  // 0.2 fire it on the third, at 2.6.
  timers_.push_back({now_ + double(seconds), std::move(work)});
}

void SdkClock::EndFrame() {
  float dt = Time::unscaledDeltaTime();
  now_ += dt;
  // Timers may add timers: run those due now, keep the rest (in the order they were made).
  std::vector<Timer> due;
  std::vector<Timer> later;
  for (Timer& t : timers_) (t.due <= now_ + 1e-9 ? due : later).push_back(std::move(t));
  timers_ = std::move(later);
  // Runs after timers_ is replaced, so work that calls After appends to the new list and waits for
  // a later frame, even with zero delay.
  for (Timer& t : due) t.work();
  AdScreens::Advance(dt);
}

void SdkClock::Reset() {
  timers_.clear();
  now_ = 0;
}

CallbackThread& CallbackThread::Get() {
  static CallbackThread thread;
  return thread;
}

CallbackThread::~CallbackThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CallbackThread::onOwnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void CallbackThread::Run(std::function<void()> task) {
#ifdef __EMSCRIPTEN__
  Engine::Get().Post(std::move(task));
#else
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
#endif
}

bool CallbackThread::WaitIdle(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [this] { return tasks_.empty() && !busy_; });
}

void CallbackThread::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
    // Stopping wins over queued tasks: those not yet started are dropped.
    if (stop_) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    // Unlocked while the task runs, so it can call Run itself without deadlock.
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
    if (tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace mb::sdk_detail
