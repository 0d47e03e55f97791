// The item's entry points, as the module exports them.
#pragma once

#include <windows.h>

BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID reserved);
