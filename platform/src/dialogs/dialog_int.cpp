// Numbers as the dialog manager reads them from and writes them into controls.
#include "dialogs/dialog_int.h"

#include <cstdint>

namespace ce::dialogs {

bool TextToInt(std::u16string_view text, bool isSigned, UINT* value) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  bool negative = false;
  if (isSigned && begin < end && (text[begin] == u'-' || text[begin] == u'+')) {
    negative = text[begin] == u'-';
    ++begin;
  }
  if (begin == end) return false;
  // The largest magnitude the result may have; leading zeros never make it grow.
  const uint64_t limit = !isSigned ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  uint64_t magnitude = 0;
  for (size_t i = begin; i < end; ++i) {
    char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - u'0');
    if (magnitude > limit) return false;
  }
  *value = negative ? static_cast<UINT>(0u - static_cast<uint32_t>(magnitude)) : static_cast<UINT>(magnitude);
  return true;
}

std::u16string IntToText(UINT value, bool isSigned) {
  bool negative = isSigned && static_cast<int32_t>(value) < 0;
  uint32_t magnitude = negative ? 0u - value : value;
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits.insert(digits.begin(), u'-');
  return digits;
}

}  // namespace ce::dialogs
