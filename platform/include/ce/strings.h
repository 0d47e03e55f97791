// UTF-16 strings. The wcs* names take WCHAR (char16_t) strings; they are C++
// overloads so that they stand beside the C library's wchar_t functions.
#pragma once

#include <cstdarg>

#include "ce/types.h"

CEEXPORT size_t wcslen(const WCHAR* s);
CEEXPORT int wcscmp(const WCHAR* a, const WCHAR* b);
CEEXPORT WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
CEEXPORT WCHAR* wcscat(WCHAR* dest, const WCHAR* src);
CEEXPORT WCHAR* wcsrchr(WCHAR* s, WCHAR c);
CEEXPORT const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
CEEXPORT int _wcsicmp(const WCHAR* a, const WCHAR* b);

// Formats like the platform's wsprintfW: %s (WCHAR string), %c, %d, %i, %u, %x,
// %X with flags '-', '0', width and precision, %ld/%lu/%lx, and %%. At most 1024
// characters are written, terminator included, as on the platform.
CEAPI int WINAPI wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
CEAPI int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);

// FormatMessageW: only FORMAT_MESSAGE_FROM_SYSTEM, which gives the platform's text
// for an error number, or fails with ERROR_MR_MID_NOT_FOUND when it has none.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
CEAPI DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                  LPWSTR buffer, DWORD size, va_list* arguments);
