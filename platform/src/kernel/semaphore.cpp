// Semaphores: a count between 0 and a maximum; waiting takes one, releasing gives
// some back. Named semaphores are shared by every caller in the process that
// names them while any handle to them is open.
#include <ceemu.h>
#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "kernel/waitable.h"

namespace {

struct SemaphoreObject;

// Names of the live named semaphores. An entry outlives its semaphore only until
// the semaphore's destructor clears it, or a new semaphore of that name takes it.
class SemaphoreNames {
 public:
  static SemaphoreNames& Instance() {
    static SemaphoreNames* names = new SemaphoreNames();  // never destroyed: used during exit
    return *names;
  }
  std::mutex mutex;
  std::map<std::u16string, std::weak_ptr<SemaphoreObject>> byName;
};

struct SemaphoreObject : ce::Waitable {
  SemaphoreObject(LONG initial, LONG maximum, std::u16string name)
      : Waitable(ce::ObjectKind::Semaphore), maximum(maximum), name(std::move(name)), count(initial) {}

  ~SemaphoreObject() override {
    if (name.empty()) return;
    auto& names = SemaphoreNames::Instance();
    std::lock_guard<std::mutex> lock(names.mutex);
    auto it = names.byName.find(name);
    if (it != names.byName.end() && it->second.expired()) names.byName.erase(it);
  }

  bool WaitUntil(std::optional<ce::WaitClock::time_point> deadline) override {
    std::unique_lock<std::mutex> lock(mutex);
    auto available = [this] { return count > 0; };
    if (!deadline) {
      released.wait(lock, available);
    } else if (!released.wait_until(lock, *deadline, available)) {
      return false;
    }
    --count;
    return true;
  }

  // Adds to the count unless that would pass the maximum, in which case the
  // count stays as it was.
  bool Release(LONG amount, LONG* previous) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (static_cast<long long>(count) + amount > maximum) return false;
      *previous = count;
      count += amount;
    }
    released.notify_all();
    return true;
  }

  const LONG maximum;
  const std::u16string name;

 private:
  std::mutex mutex;
  std::condition_variable released;
  LONG count;
};

// The semaphore of that name if one is open, else a new one. `existed` tells which.
std::shared_ptr<SemaphoreObject> OpenOrCreate(LONG initial, LONG maximum, const std::u16string& name,
                                              bool* existed) {
  *existed = false;
  if (name.empty()) return std::make_shared<SemaphoreObject>(initial, maximum, name);
  auto& names = SemaphoreNames::Instance();
  std::lock_guard<std::mutex> lock(names.mutex);
  auto& entry = names.byName[name];
  if (auto open = entry.lock()) {
    *existed = true;
    return open;
  }
  auto created = std::make_shared<SemaphoreObject>(initial, maximum, name);
  entry = created;
  return created;
}

}  // namespace

// Security attributes mean nothing on the device and are ignored. An empty name
// is no name.
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (CeFaultHit(CeFault::CreateSemaphoreW)) return nullptr;
  std::shared_ptr<SemaphoreObject> semaphore;
  bool existed = false;
  try {
    semaphore = OpenOrCreate(initialCount, maximumCount, name ? std::u16string(name) : std::u16string(), &existed);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE handle = ce::HandleTable::Instance().Insert(semaphore);
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Callers tell a new semaphore from an open one by the last error.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCount) {
  auto semaphore = ce::LookupHandle<SemaphoreObject>(handle, ce::ObjectKind::Semaphore);
  if (!semaphore) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG previous = 0;
  if (!semaphore->Release(releaseCount, &previous)) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (previousCount) *previousCount = previous;
  return TRUE;
}
