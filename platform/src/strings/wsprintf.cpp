// wsprintfW and the bounded StringCch* family.
#include <strsafe.h>

#include "strings/formatter.h"

namespace {
// The device's wsprintfW never writes more than this, terminator included.
constexpr size_t kWsprintfLimit = 1024;
// The largest destination the StringCch* calls accept.
constexpr size_t kStrsafeMaxChars = 2147483647;
}  // namespace

int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) {
  if (buffer == nullptr || format == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  size_t length = ce::FormatWide(buffer, kWsprintfLimit, format, args);
  return static_cast<int>(length < kWsprintfLimit ? length : kWsprintfLimit - 1);
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = wvsprintfW(buffer, format, args);
  va_end(args);
  return written;
}

HRESULT StringCchVPrintfW(LPWSTR dest, size_t destCount, LPCWSTR format, va_list args) {
  if (dest == nullptr || destCount == 0 || destCount > kStrsafeMaxChars) return STRSAFE_E_INVALID_PARAMETER;
  if (format == nullptr) {
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  size_t length = ce::FormatWide(dest, destCount, format, args);
  return length < destCount ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchPrintfW(LPWSTR dest, size_t destCount, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT result = StringCchVPrintfW(dest, destCount, format, args);
  va_end(args);
  return result;
}

HRESULT StringCchCopyW(LPWSTR dest, size_t destCount, LPCWSTR src) {
  if (dest == nullptr || destCount == 0 || destCount > kStrsafeMaxChars) return STRSAFE_E_INVALID_PARAMETER;
  size_t i = 0;
  for (; i + 1 < destCount && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return src[i] == 0 ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchCatW(LPWSTR dest, size_t destCount, LPCWSTR src) {
  if (dest == nullptr || destCount == 0 || destCount > kStrsafeMaxChars) return STRSAFE_E_INVALID_PARAMETER;
  size_t length = 0;
  while (length < destCount && dest[length]) ++length;
  if (length == destCount) return STRSAFE_E_INVALID_PARAMETER;  // dest was not terminated
  return StringCchCopyW(dest + length, destCount - length, src);
}
