// Bounded string formatting: never writes past the destination, always terminates it.
#pragma once

#include "windows.h"

// Formats as wsprintfW into dest of destCount characters. When the text does not
// fit it is cut, terminated, and STRSAFE_E_INSUFFICIENT_BUFFER is returned.
CEAPI HRESULT StringCchPrintfW(LPWSTR dest, size_t destCount, LPCWSTR format, ...);
CEAPI HRESULT StringCchVPrintfW(LPWSTR dest, size_t destCount, LPCWSTR format, va_list args);
CEAPI HRESULT StringCchCopyW(LPWSTR dest, size_t destCount, LPCWSTR src);
CEAPI HRESULT StringCchCatW(LPWSTR dest, size_t destCount, LPCWSTR src);
