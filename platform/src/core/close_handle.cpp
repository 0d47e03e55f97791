// CloseHandle serves the kernel's objects: files, threads and semaphores. Each
// object releases what it holds when its last reference goes.
#include <windows.h>

#include "core/handles.h"

BOOL CloseHandle(HANDLE object) {
  auto found = ce::HandleTable::Instance().LookupAny(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (found->kind) {
    case ce::ObjectKind::File:
    case ce::ObjectKind::Thread:
    case ce::ObjectKind::Semaphore:
      ce::HandleTable::Instance().Remove(object, found->kind);
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
  }
}
