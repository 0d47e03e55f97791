// Kernel: last error, local memory, threads, semaphores, waiting, time, handles.
#pragma once

#include "ce/types.h"
#include "ce/winerror.h"

// Last error, kept per thread.
CEAPI DWORD WINAPI GetLastError(void);
CEAPI void WINAPI SetLastError(DWORD errorCode);

// Local memory. LMEM_FIXED blocks are addressed by the returned handle itself.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
CEAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
CEAPI HLOCAL WINAPI LocalFree(HLOCAL memory);

// Threads.
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
#define CREATE_SUSPENDED 0x00000004
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff
#define STILL_ACTIVE 0x00000103L
CEAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                 LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                 LPDWORD threadId);
CEAPI BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
CEAPI int WINAPI GetThreadPriority(HANDLE thread);
CEAPI BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
CEAPI DWORD WINAPI GetCurrentThreadId(void);
CEAPI DWORD WINAPI GetCurrentProcessId(void);

// Semaphores and waiting.
CEAPI HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                                     LONG maximumCount, LPCWSTR name);
CEAPI BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
// The timeout runs in real time, whatever the device clock does.
CEAPI DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Critical sections: a lock for the threads of one process.
typedef struct _CRITICAL_SECTION {
  void* lock;  // owned by the platform between Initialize and Delete
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
CEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
CEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
CEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
CEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);

CEAPI BOOL WINAPI CloseHandle(HANDLE object);

// Time, all from the device clock (real, fixed or manual; see ceemu.h).
CEAPI void WINAPI Sleep(DWORD milliseconds);
CEAPI DWORD WINAPI GetTickCount(void);
CEAPI void WINAPI GetLocalTime(LPSYSTEMTIME time);
CEAPI void WINAPI GetSystemTime(LPSYSTEMTIME time);
