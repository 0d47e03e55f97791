// SendMessageW: a window's messages are handled on the thread that made it. From
// that thread the procedure is called at once; from another, the message waits in
// the window thread's queue while the sender handles what is sent to its own
// windows, so two threads sending to each other do not deadlock.
#include "user/window_manager.h"

namespace ce::user {

LRESULT Deliver(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CountMessage(window, message);
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

namespace {

// Queues a message for the window's thread; the answer comes back in the record.
// Null when the message goes straight to the procedure on this thread (proc set)
// or nowhere.
std::shared_ptr<SentMessage> Route(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, bool wait,
                                   WNDPROC* directProc, bool* direct) {
  *direct = false;
  auto window = WindowOrError(handle);
  if (!window) return nullptr;
  if (window->threadId == 0 || window->threadId == GetCurrentThreadId()) {
    *direct = true;
    *directProc = window->proc;
    return nullptr;
  }
  std::shared_ptr<ThreadQueue> target = window->queue;
  if (!target || !target->alive) return nullptr;
  auto sent = std::make_shared<SentMessage>();
  sent->window = handle;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  if (wait) sent->sender = CurrentQueueLocked();
  target->sent.push_back(sent);
  WakeLocked(target.get());
  return sent;
}

}  // namespace

LRESULT SendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard lock(Lock());
  WNDPROC proc = nullptr;
  bool direct = false;
  std::shared_ptr<SentMessage> sent = Route(handle, message, wParam, lParam, true, &proc, &direct);
  if (direct) {
    lock.unlock();
    return Deliver(proc, handle, message, wParam, lParam);
  }
  if (!sent) return 0;
  ThreadQueue& own = *sent->sender;
  while (!sent->done) {
    if (!own.sent.empty()) {
      HandleOneSentLocked(lock, own);
      continue;
    }
    own.wake.wait(lock);
  }
  return sent->result;
}

void NotifyWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Guard lock(Lock());
  WNDPROC proc = nullptr;
  bool direct = false;
  Route(handle, message, wParam, lParam, false, &proc, &direct);
  if (direct) {
    lock.unlock();
    Deliver(proc, handle, message, wParam, lParam);
  }
}

void HandleOneSentLocked(Guard& lock, ThreadQueue& queue) {
  std::shared_ptr<SentMessage> sent = queue.sent.front();
  queue.sent.pop_front();
  // The window may have gone while the message waited: it is answered with 0.
  auto window = LookupWindow(sent->window);
  LRESULT result = 0;
  if (window && !window->gone) {
    WNDPROC proc = window->proc;
    lock.unlock();
    result = Deliver(proc, sent->window, sent->message, sent->wParam, sent->lParam);
    lock.lock();
  }
  sent->result = result;
  sent->done = true;
  if (sent->sender) WakeLocked(sent->sender.get());
}

void RetireQueueLocked(ThreadQueue& queue) {
  queue.alive = false;
  for (const auto& sent : queue.sent) {
    sent->result = 0;
    sent->done = true;
    if (sent->sender) WakeLocked(sent->sender.get());
  }
  queue.sent.clear();
  queue.posted.clear();
  queue.input.clear();
}

}  // namespace ce::user

using namespace ce::user;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendToWindow(window, message, wParam, lParam);
}
