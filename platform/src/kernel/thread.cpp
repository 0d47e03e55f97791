// Threads on the C++ thread library. The handle names a thread object that the
// running thread holds as well, so closing the handle never stops the thread and
// the object outlives whichever of the two lets go first.
#include <unistd.h>
#include <ceemu.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/thread_hooks.h"
#include "kernel/waitable.h"

namespace {

// Thread ids are handed out by the platform, so that CreateThread can report the
// new thread's id before it runs. Never 0.
std::atomic<DWORD> nextThreadId{1};
thread_local DWORD currentThreadId = 0;

DWORD NewThreadId() {
  DWORD id;
  do {
    id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
  } while (id == 0);
  return id;
}

struct ThreadObject : ce::Waitable {
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD id)
      : Waitable(ce::ObjectKind::Thread), start(start), parameter(parameter), id(id) {}

  bool WaitUntil(std::optional<ce::WaitClock::time_point> deadline) override {
    std::unique_lock<std::mutex> lock(mutex);
    auto ended = [this] { return finished; };
    if (!deadline) {
      endedCondition.wait(lock, ended);
      return true;
    }
    return endedCondition.wait_until(lock, *deadline, ended);
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(mutex);
    return finished ? exitCode : STILL_ACTIVE;
  }

  void Finish(DWORD code) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      exitCode = code;
      finished = true;
    }
    endedCondition.notify_all();
  }

  const LPTHREAD_START_ROUTINE start;
  const LPVOID parameter;
  const DWORD id;
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

 private:
  std::mutex mutex;
  std::condition_variable endedCondition;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
};

// The body of every thread CreateThread makes: announce the start to the modules,
// run the routine, announce the end, and only then signal the handle, so that a
// waiter sees a thread that is completely done with the modules.
void RunThread(std::shared_ptr<ThreadObject> thread) {
  currentThreadId = thread->id;
  ce::ModulesThreadAttach();
  DWORD code = thread->start(thread->parameter);
  ce::ModulesThreadDetach();
  thread->Finish(code);
}

HANDLE StartThread(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD* id) {
  std::shared_ptr<ThreadObject> thread;
  try {
    thread = std::make_shared<ThreadObject>(start, parameter, NewThreadId());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE handle = ce::HandleTable::Instance().Insert(thread);
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    std::thread(RunThread, thread).detach();
  } catch (const std::system_error&) {
    ce::HandleTable::Instance().Remove(handle, ce::ObjectKind::Thread);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  } catch (const std::bad_alloc&) {
    ce::HandleTable::Instance().Remove(handle, ce::ObjectKind::Thread);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *id = thread->id;
  return handle;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  return ce::LookupHandle<ThreadObject>(handle, ce::ObjectKind::Thread);
}

}  // namespace

// The stack size is left to the host: the C++ thread library cannot set it.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
  // Threads always start at once; there is no ResumeThread to start a suspended one.
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (CeFaultHit(CeFault::CreateThread)) return nullptr;
  DWORD id = 0;
  HANDLE handle = StartThread(start, parameter, &id);
  if (handle && threadId) *threadId = id;
  return handle;
}

// The platform's eight priorities are kept as given; the host schedules every
// thread alike.
BOOL SetThreadPriority(HANDLE handle, int priority) {
  auto thread = LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  thread->priority.store(priority, std::memory_order_relaxed);
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  auto thread = LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return thread->priority.load(std::memory_order_relaxed);
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  auto thread = LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = thread->ExitCode();
  return TRUE;
}

// Threads the platform did not start (the program's main thread, threads of the
// host's own) get an id on their first question.
DWORD GetCurrentThreadId(void) {
  if (currentThreadId == 0) currentThreadId = NewThreadId();
  return currentThreadId;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
