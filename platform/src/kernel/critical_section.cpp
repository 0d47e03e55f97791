// Critical sections: a lock for the threads of one process that its owner may
// enter again; it is free once every Enter has been matched by a Leave.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <new>

namespace {

struct SectionLock {
  std::mutex mutex;
  std::atomic<DWORD> owner{0};  // read by threads that do not hold the section
  unsigned depth = 0;           // touched only by the owner
};

SectionLock* LockOf(LPCRITICAL_SECTION section) {
  return section ? static_cast<SectionLock*>(section->lock) : nullptr;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  section->lock = new SectionLock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete LockOf(section);
  if (section) section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionLock* lock = LockOf(section);
  if (!lock) return;
  DWORD self = GetCurrentThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    lock->mutex.lock();
    lock->owner.store(self, std::memory_order_relaxed);
  }
  ++lock->depth;
}

// A Leave by a thread that does not hold the section is ignored: releasing
// another thread's lock would let two threads in at once.
void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  SectionLock* lock = LockOf(section);
  if (!lock) return;
  if (lock->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
  if (--lock->depth == 0) {
    lock->owner.store(0, std::memory_order_relaxed);
    lock->mutex.unlock();
  }
}
