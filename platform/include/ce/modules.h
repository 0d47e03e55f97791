// Modules: shared objects loaded by their device path, entry points by ordinal.
#pragma once

#include "ce/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

typedef BOOL(WINAPI* PDLLMAIN)(HANDLE instance, DWORD reason, LPVOID reserved);

CEAPI HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
CEAPI BOOL WINAPI FreeLibrary(HMODULE module);
// The platform's exports are looked up by ordinal: MAKEINTRESOURCEW(240).
CEAPI FARPROC WINAPI GetProcAddressW(HMODULE module, LPCWSTR procName);
// By file name ("zentick.dll"), or by full device path.
CEAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
// The module's device path (\Windows\zentick.dll); a null module names the program.
CEAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
CEAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// Resources of a module (dialog templates).
#define RT_DIALOG MAKEINTRESOURCEW(5)
CEAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
CEAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
CEAPI LPVOID WINAPI LockResource(HGLOBAL resource);
CEAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
