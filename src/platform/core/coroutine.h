// The one place that includes the coroutine header: libc++ 13 (browser build) only has
// the experimental one.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace mb::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace mb::coro
#else
#include <experimental/coroutine>
namespace mb::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace mb::coro
#endif
