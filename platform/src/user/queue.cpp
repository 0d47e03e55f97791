// Per-thread message queues: posting, GetMessageW and PeekMessageW in the
// platform's order (sent messages, posted messages, the quit request, input,
// WM_PAINT, WM_TIMER), TranslateMessage and DispatchMessageW.
#include <ceemu.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "user/window_manager.h"

namespace ce::user {

namespace {

// A window filter of -1 takes only the messages posted to the thread itself.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

struct Filter {
  HWND window = nullptr;
  UINT min = 0;
  UINT max = 0;
};

bool InRange(UINT message, const Filter& filter) {
  return (filter.min == 0 && filter.max == 0) || (message >= filter.min && message <= filter.max);
}

bool ForWindow(HWND window, const Filter& filter) {
  if (filter.window == nullptr) return true;
  if (filter.window == kThreadMessagesOnly) return window == nullptr;
  return window == filter.window;
}

bool TakeQueued(std::deque<QueuedMessage>& queue, const Filter& filter, bool remove, QueuedMessage* out) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!InRange(it->msg.message, filter) || !ForWindow(it->msg.hwnd, filter)) continue;
    *out = *it;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  msg.pt = St().stylus;
  return msg;
}

// Parents before their children: the first window in tree order that waits.
Window* WindowToPaintLocked(const ThreadQueue& queue, const Filter& filter) {
  for (Window* window : AllWindows()) {
    if (window->queue.get() != &queue || window->gone) continue;
    if ((HasUpdate(*window) || window->frameDirty) && ForWindow(window->handle, filter)) return window;
  }
  return nullptr;
}

// The most overdue timer of the thread. Taking its message starts its next period.
bool TakeDueTimerLocked(DWORD threadId, const Filter& filter, bool remove, MSG* msg) {
  DWORD now = GetTickCount();
  Timer* due = nullptr;
  for (Timer& timer : St().timers) {
    if (timer.threadId != threadId || !ForWindow(timer.window, filter)) continue;
    int32_t late = static_cast<int32_t>(now - timer.due);
    if (late < 0) continue;
    if (due == nullptr || late > static_cast<int32_t>(now - due->due)) due = &timer;
  }
  if (due == nullptr) return false;
  *msg = MakeMessage(due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
  if (remove) due->due = now + due->elapse;
  return true;
}

// How long a waiting GetMessageW may sleep before a timer of the thread is due:
// none without timers; on the manual clock, which moves without telling anyone,
// a short poll.
std::optional<std::chrono::milliseconds> TimerWaitLocked(DWORD threadId) {
  constexpr auto kManualPoll = std::chrono::milliseconds(5);
  constexpr int32_t kLongestWait = 1000;
  std::optional<int32_t> soonest;
  DWORD now = GetTickCount();
  for (const Timer& timer : St().timers) {
    if (timer.threadId != threadId) continue;
    int32_t left = static_cast<int32_t>(timer.due - now);
    if (!soonest || left < *soonest) soonest = left;
  }
  if (!soonest) return std::nullopt;
  if (CeClockGetMode() == CeClockMode::Manual) return kManualPoll;
  return std::chrono::milliseconds(std::clamp(*soonest, int32_t{1}, kLongestWait));
}

// Keys pressed for the thread's focus go to the focus it has now.
void AddressKeysToFocusLocked(ThreadQueue& queue) {
  auto focus = LookupWindow(queue.focus);
  if (!focus || focus->gone || focus->queue.get() != &queue) return;
  for (QueuedMessage& queued : queue.input)
    if (queued.toFocus) queued.msg.hwnd = focus->handle;
}

bool FetchLocked(Guard& lock, ThreadQueue& queue, const Filter& filter, bool remove, MSG* msg) {
  for (;;) {
    if (!queue.sent.empty()) {
      HandleOneSentLocked(lock, queue);
      continue;
    }
    QueuedMessage taken;
    bool found = TakeQueued(queue.posted, filter, remove, &taken);
    if (!found && queue.quitPosted && (filter.window == nullptr || filter.window == kThreadMessagesOnly)) {
      // The quit request is taken whatever the message range.
      *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
      if (remove) queue.quitPosted = false;
      return true;
    }
    if (!found) {
      AddressKeysToFocusLocked(queue);
      found = TakeQueued(queue.input, filter, remove, &taken);
    }
    if (found) {
      if (remove && taken.msg.message == WM_KEYDOWN) {
        queue.lastKey = taken;
        queue.haveLastKey = true;
      }
      *msg = taken.msg;
      return true;
    }
    if (InRange(WM_PAINT, filter)) {
      if (Window* window = WindowToPaintLocked(queue, filter)) {
        if (HasUpdate(*window)) {
          *msg = MakeMessage(window->handle, WM_PAINT, 0, 0);
          return true;
        }
        // Only the frame waits: it is drawn now and the search goes on.
        HWND handle = window->handle;
        lock.unlock();
        PaintFramePending(handle);
        lock.lock();
        continue;
      }
    }
    return InRange(WM_TIMER, filter) && TakeDueTimerLocked(queue.threadId, filter, remove, msg);
  }
}

// A window filter must be null, -1, or a window of the calling thread.
bool FilterIsValidLocked(HWND window) {
  if (window == nullptr || window == kThreadMessagesOnly) return true;
  auto target = LookupWindow(window);
  return target && target->threadId == GetCurrentThreadId();
}

// Without a character given with the key, the keys that have one on every layout.
WCHAR CharacterOfKey(UINT key) {
  if (key >= 'A' && key <= 'Z') return static_cast<WCHAR>(key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<WCHAR>(key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<WCHAR>(key - VK_NUMPAD0 + '0');
  switch (key) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return u'\b';
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 0x1B;
    default:
      return 0;
  }
}

bool SameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time;
}

}  // namespace

void PostToQueueLocked(ThreadQueue& queue, const QueuedMessage& message, bool input) {
  (input ? queue.input : queue.posted).push_back(message);
  WakeLocked(&queue);
}

void PurgeMessagesLocked(const Window& window) {
  if (!window.queue) return;
  auto forWindow = [&](const QueuedMessage& queued) { return queued.msg.hwnd == window.handle; };
  std::erase_if(window.queue->posted, forWindow);
  std::erase_if(window.queue->input, forWindow);
}

}  // namespace ce::user

using namespace ce::user;

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard lock(Lock());
  QueuedMessage queued;
  queued.msg = MakeMessage(window, message, wParam, lParam);
  if (window == nullptr) {
    PostToQueueLocked(*CurrentQueueLocked(), queued, false);
    return TRUE;
  }
  auto target = WindowOrError(window);
  if (!target) return FALSE;
  if (!target->queue || !target->queue->alive) {
    SetLastError(target->builtinDesktop ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  PostToQueueLocked(*target->queue, queued, false);
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard lock(Lock());
  auto queue = QueueOfThreadLocked(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  QueuedMessage queued;
  queued.msg = MakeMessage(nullptr, message, wParam, lParam);
  PostToQueueLocked(*queue, queued, false);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Guard lock(Lock());
  auto queue = CurrentQueueLocked();
  queue->quitPosted = true;
  queue->quitCode = exitCode;
  WakeLocked(queue.get());
}

// Blocks until a message passes the filter; 0 for WM_QUIT, -1 for a bad filter
// window (also one destroyed during the wait).
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Guard lock(Lock());
  auto queue = CurrentQueueLocked();
  Filter filter{window, filterMin, filterMax};
  for (;;) {
    if (!FilterIsValidLocked(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    if (FetchLocked(lock, *queue, filter, true, msg)) return msg->message == WM_QUIT ? 0 : 1;
    auto wait = TimerWaitLocked(queue->threadId);
    if (wait)
      queue->wake.wait_for(lock, *wait);
    else
      queue->wake.wait(lock);
  }
}

void CeSetWakeListener(void (*listener)(void* context), void* context) {
  Guard lock(Lock());
  auto queue = CurrentQueueLocked();
  queue->wakeListener = listener;
  queue->wakeContext = listener ? context : nullptr;
}

DWORD CeTimerWait(void) {
  Guard lock(Lock());
  auto wait = TimerWaitLocked(CurrentQueueLocked()->threadId);
  return wait ? static_cast<DWORD>(wait->count()) : INFINITE;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard lock(Lock());
  auto queue = CurrentQueueLocked();
  if (!FilterIsValidLocked(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return FetchLocked(lock, *queue, Filter{window, filterMin, filterMax}, (remove & PM_REMOVE) != 0, msg) ? TRUE
                                                                                                          : FALSE;
}

// WM_KEYDOWN gives WM_CHAR, posted to the same window, when the key has a
// character: the one the device's keyboard gave with it, else the key's own.
BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  if (msg->message == WM_KEYUP) return TRUE;
  if (msg->message != WM_KEYDOWN) return FALSE;
  Guard lock(Lock());
  std::shared_ptr<ThreadQueue> queue = CurrentQueueLocked();
  WCHAR character;
  if (queue->haveLastKey && SameMessage(queue->lastKey.msg, *msg) && queue->lastKey.hasCharacter)
    character = queue->lastKey.character;
  else
    character = CharacterOfKey(static_cast<UINT>(msg->wParam));
  if (character == 0) return TRUE;
  if (msg->hwnd != nullptr) {
    auto target = LookupWindow(msg->hwnd);
    if (!target || !target->queue || !target->queue->alive) return TRUE;
    queue = target->queue;
  }
  QueuedMessage queued;
  queued.msg = MakeMessage(msg->hwnd, WM_CHAR, character, msg->lParam);
  PostToQueueLocked(*queue, queued, false);
  return TRUE;
}

// A WM_TIMER that names a live timer's procedure goes to that procedure; any other
// message to the window's procedure, on the window's own thread only.
LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  Guard lock(Lock());
  DWORD self = GetCurrentThreadId();
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    for (const Timer& timer : St().timers) {
      if (timer.window != msg->hwnd || timer.id != msg->wParam || timer.threadId != self) continue;
      if (reinterpret_cast<LPARAM>(timer.proc) != msg->lParam) break;
      TIMERPROC proc = timer.proc;
      lock.unlock();
      CountMessage(msg->hwnd, WM_TIMER);
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
      return 0;
    }
  }
  if (msg->hwnd == nullptr) return 0;
  auto target = WindowOrError(msg->hwnd);
  if (!target) return 0;
  if (target->threadId != 0 && target->threadId != self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  WNDPROC proc = target->proc;
  lock.unlock();
  return Deliver(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
