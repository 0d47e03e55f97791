// printf-style formatting as the device's wsprintfW does it: integers and strings
// only, no floating point. Arguments are the device's widths: %d, %u, %x take a
// 32-bit int; %l is the same (LONG is 32 bits); %I64 takes 64 bits.
#include "strings/formatter.h"

#include <cstdint>

namespace ce {

namespace {

class Output {
 public:
  Output(WCHAR* dest, size_t capacity) : dest_(dest), capacity_(capacity) {}
  void Put(WCHAR c) {
    if (length_ + 1 < capacity_) dest_[length_] = c;
    ++length_;
  }
  void Repeat(WCHAR c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  size_t Finish() {
    if (capacity_ > 0) dest_[length_ < capacity_ ? length_ : capacity_ - 1] = 0;
    return length_;
  }

 private:
  WCHAR* dest_;
  size_t capacity_;
  size_t length_ = 0;
};

struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
  enum { Default, Short, Long64 } size = Default;
};

void PutPadded(Output& out, const Conversion& conversion, const WCHAR* prefix, const WCHAR* digits, int digitCount) {
  int prefixLength = 0;
  while (prefix[prefixLength]) ++prefixLength;
  int zeros = conversion.precision > digitCount ? conversion.precision - digitCount : 0;
  int body = prefixLength + zeros + digitCount;
  int padding = conversion.width > body ? conversion.width - body : 0;
  bool padWithZeros = conversion.zeroPad && !conversion.leftAlign && conversion.precision < 0;
  if (!conversion.leftAlign && !padWithZeros) out.Repeat(u' ', padding);
  for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
  if (padWithZeros) out.Repeat(u'0', padding);
  out.Repeat(u'0', zeros);
  for (int i = 0; i < digitCount; ++i) out.Put(digits[i]);
  if (conversion.leftAlign) out.Repeat(u' ', padding);
}

void PutInteger(Output& out, const Conversion& conversion, uint64_t magnitude, bool negative, unsigned base, bool upper,
                const WCHAR* basePrefix) {
  WCHAR digits[24];
  int count = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[23 - count] = static_cast<WCHAR>(set[magnitude % base]);
    magnitude /= base;
    ++count;
  } while (magnitude != 0);
  if (conversion.precision == 0 && count == 1 && digits[23] == u'0') count = 0;
  const WCHAR* prefix = negative ? u"-" : basePrefix;
  PutPadded(out, conversion, prefix, digits + 24 - count, count);
}

void PutString(Output& out, const Conversion& conversion, const WCHAR* text) {
  if (text == nullptr) text = u"(null)";
  int length = 0;
  while (text[length] && (conversion.precision < 0 || length < conversion.precision)) ++length;
  int padding = conversion.width > length ? conversion.width - length : 0;
  if (!conversion.leftAlign) out.Repeat(u' ', padding);
  for (int i = 0; i < length; ++i) out.Put(text[i]);
  if (conversion.leftAlign) out.Repeat(u' ', padding);
}

void PutNarrowString(Output& out, const Conversion& conversion, const char* text) {
  if (text == nullptr) text = "(null)";
  int length = 0;
  while (text[length] && (conversion.precision < 0 || length < conversion.precision)) ++length;
  int padding = conversion.width > length ? conversion.width - length : 0;
  if (!conversion.leftAlign) out.Repeat(u' ', padding);
  for (int i = 0; i < length; ++i) out.Put(static_cast<WCHAR>(static_cast<unsigned char>(text[i])));
  if (conversion.leftAlign) out.Repeat(u' ', padding);
}

}  // namespace

size_t FormatWide(WCHAR* dest, size_t capacity, const WCHAR* format, va_list args) {
  Output out(dest, capacity);
  va_list ap;
  va_copy(ap, args);
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    const WCHAR* start = p++;
    Conversion conversion;
    for (;; ++p) {
      if (*p == u'-') conversion.leftAlign = true;
      else if (*p == u'0') conversion.zeroPad = true;
      else if (*p == u'#') conversion.alternate = true;
      else break;
    }
    while (*p >= u'0' && *p <= u'9') conversion.width = conversion.width * 10 + (*p++ - u'0');
    if (*p == u'.') {
      ++p;
      conversion.precision = 0;
      while (*p >= u'0' && *p <= u'9') conversion.precision = conversion.precision * 10 + (*p++ - u'0');
    }
    if (*p == u'l') {
      ++p;
    } else if (*p == u'h') {
      conversion.size = Conversion::Short;
      ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      conversion.size = Conversion::Long64;
      p += 3;
    }
    auto unsignedArg = [&]() -> uint64_t {
      if (conversion.size == Conversion::Long64) return va_arg(ap, uint64_t);
      return static_cast<uint32_t>(va_arg(ap, unsigned int));
    };
    switch (*p) {
      case u'd':
      case u'i': {
        int64_t value = conversion.size == Conversion::Long64 ? va_arg(ap, int64_t) : va_arg(ap, int);
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        PutInteger(out, conversion, magnitude, value < 0, 10, false, u"");
        break;
      }
      case u'u':
        PutInteger(out, conversion, unsignedArg(), false, 10, false, u"");
        break;
      case u'x':
        PutInteger(out, conversion, unsignedArg(), false, 16, false, conversion.alternate ? u"0x" : u"");
        break;
      case u'X':
        PutInteger(out, conversion, unsignedArg(), false, 16, true, conversion.alternate ? u"0X" : u"");
        break;
      case u'p': {
        Conversion pointer;
        pointer.width = 2 * static_cast<int>(sizeof(void*));
        pointer.zeroPad = true;
        PutInteger(out, pointer, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false, 16, true, u"");
        break;
      }
      case u'c': {
        WCHAR c = static_cast<WCHAR>(va_arg(ap, int));
        WCHAR text[2] = {c, 0};
        PutString(out, conversion, text);
        break;
      }
      case u's':
        if (conversion.size == Conversion::Short) PutNarrowString(out, conversion, va_arg(ap, const char*));
        else PutString(out, conversion, va_arg(ap, const WCHAR*));
        break;
      case u'S':
        PutNarrowString(out, conversion, va_arg(ap, const char*));
        break;
      case u'%':
        out.Put(u'%');
        break;
      case 0:
        // A lone '%' at the end is written as it stands.
        for (const WCHAR* q = start; q < p; ++q) out.Put(*q);
        --p;
        break;
      default:
        // An unknown conversion is written as it stands, consuming nothing.
        for (const WCHAR* q = start; q <= p; ++q) out.Put(*q);
        break;
    }
  }
  va_end(ap);
  return out.Finish();
}

}  // namespace ce
