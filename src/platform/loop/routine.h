// Routines: resumable component methods written as C++20 coroutines.
//
//   mb::Routine Loading::LoadScene() {
//     async = SceneManager::LoadSceneAsync(Constants::scenetoload);
//     co_await async;                       // an AsyncOperation
//     co_await mb::WaitForSeconds(1.5f);    // game time
//     co_await mb::NextFrame();
//     co_await mb::WaitUntil([&] { return ready; });
//     co_await OtherRoutine();              // runs it to its end
//   }
//   StartCoroutine(LoadScene());
//
// A routine runs at once up to its first wait and is resumed by the engine after Update.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/coroutine.h"

namespace mb {

class AsyncOperation;

namespace detail {
struct RoutineWait {
  enum class Kind { None, NextFrame, GameTime, RealTime, Until, Child, Async } kind = Kind::None;
  int frame = 0;     // NextFrame: resume on a later frame than this
  double until = 0;  // GameTime / RealTime: seconds
  std::function<bool()> predicate;
  uint64_t child = 0;  // Child: routine id awaited
  std::shared_ptr<AsyncOperation> op;
};
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::RoutineWait wait;
    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Gives the coroutine to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool valid() const { return bool(handle_); }

  // co_await on a routine runs it to its end (as a routine of the same component).
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// Waits for that many seconds of game time (stands still while the time scale is 0).
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits for that many seconds of real time.
struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes in the first routine pass in which the predicate holds (checked once per frame).
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Something that finishes over several frames (a scene load, an HTTP request).
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

struct AsyncAwaiter {
  std::shared_ptr<AsyncOperation> op;
  bool await_ready() const { return !op || op->isDone(); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

template <class T>
requires std::is_base_of_v<AsyncOperation, T> AsyncAwaiter
operator co_await(const std::shared_ptr<T>& op) {
  return AsyncAwaiter{op};
}

}  // namespace mb
