// UTF-16 string functions of the device's C runtime.
#include <windows.h>

size_t wcslen(const WCHAR* s) {
  const WCHAR* end = s;
  while (*end) ++end;
  return static_cast<size_t>(end - s);
}

// Compares code unit by code unit, as unsigned 16-bit values.
int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return (*a > *b) - (*a < *b);
}

WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) {
  WCHAR* out = dest;
  while ((*out++ = *src++) != 0) {
  }
  return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
  wcscpy(dest + wcslen(dest), src);
  return dest;
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* last = nullptr;
  do {
    if (*s == c) last = s;
  } while (*s++);
  return last;
}

WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

// Letter case is folded for ASCII only, as the device's C runtime does.
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  auto fold = [](WCHAR c) -> WCHAR { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; };
  while (*a && fold(*a) == fold(*b)) {
    ++a;
    ++b;
  }
  WCHAR x = fold(*a), y = fold(*b);
  return (x > y) - (x < y);
}
