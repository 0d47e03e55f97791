// Controls of the emulated device, for hosts, tools and tests. The item never
// includes this header: everything here is emulation, not platform.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "windows.h"

// ---- Device file system -------------------------------------------------------
// The host folder that device paths map onto. Defaults to $CE_DEVICE_ROOT, else the
// build's device folder. Set it before the first file or registry call.
CEAPI void CeSetDeviceRoot(const char* hostFolder);
CEEXPORT std::string CeDeviceRoot();
// The host path for a device path (\Windows\x.clv), resolving letter case against
// existing entries; empty when the path is not a valid device path. Components
// that do not exist keep the spelling given. A path without a leading backslash
// is read from the root too (the device has no current folder).
CEEXPORT std::string CeHostPath(const std::u16string& devicePath);

// ---- Local memory -------------------------------------------------------------
// The LocalAlloc blocks alive now and the bytes they were asked for.
struct CeLocalMemoryStats {
  unsigned blocks = 0;
  uint64_t bytes = 0;
};
CEEXPORT CeLocalMemoryStats CeLocalMemoryStatistics();

// ---- Device clock --------------------------------------------------------------
// Real: the host's local time and a monotonic tick count.
// Fixed: GetLocalTime always answers the given time; ticks and Sleep stay real.
// Manual: time stands still until CeClockAdvance moves it; Sleep returns once the
// clock has been advanced far enough. The tick count starts at tickOrigin, so a
// test can place the counter's wrap-around where it wants it.
// RunningFrom: GetLocalTime starts at the given time and runs on in real time;
// ticks and Sleep stay real.
// Switching modes wakes every Sleep, which then sleeps what is left of it under
// the new mode. Waits on handles always run in real time. The setters refuse a
// time that is not a valid date and time (FALSE, ERROR_INVALID_PARAMETER) and
// leave the clock as it was; the day of the week is worked out, never taken.
enum class CeClockMode { Real, Fixed, Manual, RunningFrom };
CEAPI void CeClockUseReal(void);
CEAPI BOOL CeClockUseFixed(const SYSTEMTIME* time);
CEAPI BOOL CeClockUseManual(const SYSTEMTIME* start, DWORD tickOrigin);
// Device time that starts at the given time and runs in real time from now.
CEAPI BOOL CeClockUseRunningFrom(const SYSTEMTIME* start);
CEEXPORT CeClockMode CeClockGetMode();
// Manual mode: moves the clock on and wakes the sleepers whose time has come.
// Ignored in the other modes.
CEAPI void CeClockAdvance(DWORD milliseconds);
// Waits (in real time, up to timeoutMs; INFINITE for no limit) until at least
// `count` threads are blocked in Sleep under the current mode; a manual sleep
// counts only while the clock has not reached its end. Returns whether they are.
CEAPI BOOL CeClockWaitForSleepers(unsigned count, DWORD timeoutMs);
// Manual mode: every Sleep request in order (its milliseconds, 0 included), for
// tests of timing rules. Kept across mode changes until cleared.
CEEXPORT std::vector<DWORD> CeClockSleepLog();
CEEXPORT void CeClockClearSleepLog();
// Called (on the calling thread) at every GetLocalTime in manual mode, before the
// time is read; lets a test make "work" take device time. Empty function to clear.
// A GetLocalTime inside the hook does not run it again.
CEEXPORT void CeClockSetLocalTimeHook(std::function<void()> hook);

// ---- Modules -------------------------------------------------------------------
// Registers code linked into the program as a module of the given device path, so
// that GetModuleHandleW and GetModuleFileNameW answer for it as for a loaded one.
// Such code has no entry point calls; FreeLibrary leaves it registered. Each
// registration of a path counts, and is undone by one CeUnregisterStaticModule.
CEAPI HMODULE CeRegisterStaticModule(LPCWSTR devicePath);
// The same, with the exports and resources of a module definition (cemodule.h),
// for GetProcAddressW and FindResourceW; its entry point is not called.
struct CE_MODULE_DEFINITION;
CEAPI HMODULE CeRegisterStaticModuleWithDefinition(LPCWSTR devicePath, const CE_MODULE_DEFINITION* definition);
CEAPI void CeUnregisterStaticModule(HMODULE module);
// The device path that GetModuleFileNameW(NULL, ...) answers for this program;
// \Windows\<program name>.exe until set, and again after a null path.
CEAPI void CeSetProgramPath(LPCWSTR devicePath);
// Why the last LoadLibraryW on this thread failed, in the host's words (the
// dynamic loader's message, a missing CeModuleDefinition, ...); empty after a success.
CEEXPORT std::string CeLastLoadFailure();

// ---- Fault injection -----------------------------------------------------------
// Makes the next `count` calls of a platform function fail after `skip` calls
// succeed, with the given last error (for the registry's calls, the error they
// return). For tests of failure paths only.
// RegistryCommit is the commit of a registry call that changes something: the
// call's change is rolled back and the call returns the error.
enum class CeFault {
  SetFilePointer,
  ReadFile,
  LocalAlloc,
  CreateDIBSection,
  CreateCompatibleDC,
  RegSetValueExW,
  RegCreateKeyExW,
  RegistryCommit,
  CreateThread,
  CreateSemaphoreW,
  CreateBitmap,
};
CEEXPORT void CeInjectFault(CeFault fault, unsigned skip, unsigned count, DWORD error);
CEEXPORT void CeClearFaults();
// How many calls the fault has failed since it was injected: a sweep that fails
// the Nth call, N = 0, 1, 2, ..., is over when the fault no longer fires.
CEEXPORT unsigned CeFaultsFired(CeFault fault);
// Internal: true when the call should fail now (and the last error is then set).
CEEXPORT bool CeFaultHit(CeFault fault);
// Internal, for calls that return their error: true when the call should fail now,
// with the error to return in *error; the last error is left alone.
CEEXPORT bool CeFaultHitReturning(CeFault fault, LONG* error);

// ---- Strings ------------------------------------------------------------------
CEEXPORT std::u16string CeUtf8ToUtf16(const std::string& text);
CEEXPORT std::string CeUtf16ToUtf8(const std::u16string& text);
#include "ceemu_display.h"
#include "ceemu_dialogs.h"
