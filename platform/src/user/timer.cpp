// Timers on the device clock: WM_TIMER comes when GetTickCount has passed a
// timer's due time, so on the manual clock timers fire as the clock is advanced.
#include <algorithm>

#include "user/window_manager.h"

namespace {

// The shortest and longest periods the platform keeps.
constexpr UINT kMinimumElapse = 10;
constexpr UINT kMaximumElapse = 0x7FFFFFFF;

}  // namespace

using namespace ce::user;

// A window's timers are told apart by their id and run on the window's thread;
// setting an id again restarts it. Thread timers (no window) get a new id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Guard lock(Lock());
  State& state = St();
  DWORD threadId;
  std::shared_ptr<ThreadQueue> queue;
  if (window != nullptr) {
    auto target = WindowOrError(window);
    if (!target) return 0;
    if (!target->queue || !target->queue->alive) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    threadId = target->threadId;
    queue = target->queue;
  } else {
    queue = CurrentQueueLocked();
    threadId = queue->threadId;
  }
  elapse = std::clamp(elapse, kMinimumElapse, kMaximumElapse);
  DWORD due = GetTickCount() + elapse;

  auto existing = std::find_if(state.timers.begin(), state.timers.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id && (window != nullptr || timer.threadId == threadId);
  });
  if (window == nullptr && (id == 0 || existing == state.timers.end())) {
    // A fresh id for a new thread timer, never 0 and never one in use.
    auto inUse = [&](UINT_PTR candidate) {
      return std::any_of(state.timers.begin(), state.timers.end(),
                         [&](const Timer& timer) { return timer.window == nullptr && timer.id == candidate; });
    };
    do {
      id = state.nextThreadTimerId++;
    } while (id == 0 || inUse(id));
    existing = state.timers.end();
  }
  if (existing != state.timers.end()) {
    existing->elapse = elapse;
    existing->due = due;
    existing->proc = proc;
  } else {
    state.timers.push_back(Timer{window, id, elapse, due, proc, threadId});
  }
  WakeLocked(queue.get());
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  Guard lock(Lock());
  if (window != nullptr && !WindowOrError(window)) return FALSE;
  DWORD self = GetCurrentThreadId();
  auto& timers = St().timers;
  auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id && (window != nullptr || timer.threadId == self);
  });
  if (found == timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timers.erase(found);
  return TRUE;
}
