#include <windows.h>

// Kept per thread, as on the device.
static thread_local DWORD lastError = ERROR_SUCCESS;

DWORD GetLastError(void) { return lastError; }

void SetLastError(DWORD errorCode) { lastError = errorCode; }
