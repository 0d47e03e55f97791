// Waiting on kernel objects. Timeouts are real time on the host's monotonic
// clock, also when the device clock is manual or fixed: a test that stops the
// device clock must not stop every wait with it.
#include <windows.h>

#include "kernel/waitable.h"

namespace ce {

std::shared_ptr<Waitable> LookupWaitable(const void* handle) {
  auto object = HandleTable::Instance().LookupAny(handle);
  if (!object) return nullptr;
  switch (object->kind) {
    case ObjectKind::Thread:
    case ObjectKind::Semaphore:
      return std::static_pointer_cast<Waitable>(object);
    default:
      return nullptr;
  }
}

}  // namespace ce

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = ce::LookupWaitable(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::optional<ce::WaitClock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = ce::WaitClock::now() + std::chrono::milliseconds(milliseconds);
  return object->WaitUntil(deadline) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
