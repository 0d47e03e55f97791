// The window manager's shared state, window lookup, and the per-thread queues with
// their end at the thread's end.
#include "user/window_manager.h"

namespace ce::user {

namespace {

// Ends a thread's part in the window manager when the thread ends, whoever made it.
struct ThreadRecord {
  DWORD id = 0;
  ~ThreadRecord() {
    if (id != 0) ThreadEnded(id);
  }
};
thread_local ThreadRecord threadRecord;

}  // namespace

// Both live for the whole process: threads may still end while it exits.
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

State& St() {
  static State* state = new State();
  return *state;
}

std::shared_ptr<Window> LookupWindow(const void* handle) {
  auto window = LookupHandle<Window>(handle, ObjectKind::Window);
  if (!window || window->surface != Surface::Client) return nullptr;
  return window;
}

std::shared_ptr<Window> WindowOrError(const void* handle) {
  auto window = LookupWindow(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

std::shared_ptr<Window> ShowsOrNull(HWND handle) {
  auto window = LookupWindow(handle);
  if (!window || window->destroying) return nullptr;
  return window;
}

Window& BuiltinDesktopLocked() {
  State& state = St();
  if (!state.desktop) {
    auto desktop = std::make_shared<Window>();
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = u"#32769";
    windowClass->foldedName = windowClass->name;
    windowClass->proc = DefWindowProcW;
    windowClass->system = true;
    desktop->builtinDesktop = true;
    desktop->windowClass = windowClass;
    desktop->proc = DefWindowProcW;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    desktop->handle = static_cast<HWND>(HandleTable::Instance().Insert(desktop));
    state.desktop = desktop;
  }
  return *state.desktop;
}

Guard LockWithScreen(RECT* screen) {
  *screen = ScreenRect();
  Guard lock(Lock());
  if (St().desktop) St().desktop->rect = *screen;
  return lock;
}

std::shared_ptr<ThreadQueue> CurrentQueueLocked() {
  DWORD self = GetCurrentThreadId();
  auto& queues = St().queues;
  auto found = queues.find(self);
  if (found != queues.end()) return found->second;
  auto queue = std::make_shared<ThreadQueue>(self);
  queues.emplace(self, queue);
  threadRecord.id = self;
  return queue;
}

std::shared_ptr<ThreadQueue> QueueOfThreadLocked(DWORD threadId) {
  auto& queues = St().queues;
  auto found = queues.find(threadId);
  if (found == queues.end() || !found->second->alive) return nullptr;
  return found->second;
}

void WakeLocked(ThreadQueue* queue) {
  if (queue == nullptr) return;
  queue->wake.notify_all();
  if (queue->wakeListener) queue->wakeListener(queue->wakeContext);
}

void ThreadEnded(DWORD threadId) {
  RECT screen;
  Guard lock = LockWithScreen(&screen);
  State& state = St();
  auto found = state.queues.find(threadId);
  if (found == state.queues.end()) return;
  std::shared_ptr<ThreadQueue> queue = found->second;

  // Its windows go without messages: nothing is left to handle them. A window goes
  // with its whole subtree, so only the highest of the thread's windows is taken.
  for (;;) {
    Window* oldest = nullptr;
    for (Window* window : AllWindows()) {
      if (window->threadId == threadId) {
        oldest = window;
        break;
      }
    }
    if (oldest == nullptr) break;
    UnlinkSubtreeLocked(*oldest, screen);
  }
  std::erase_if(state.timers, [&](const Timer& timer) { return timer.threadId == threadId; });
  RetireQueueLocked(*queue);
  state.queues.erase(found);
}

}  // namespace ce::user
