#include "modules/resource_image.h"

#include <cstring>

namespace ce {

namespace {

constexpr size_t kFixedHeader = 8;  // DataSize, HeaderSize
// After the type and the name: DataVersion, MemoryFlags, LanguageId, Version,
// Characteristics.
constexpr size_t kHeaderTail = 16;

DWORD ReadDword(const BYTE* at) {
  DWORD value;
  memcpy(&value, at, sizeof(value));
  return value;
}

WORD ReadWord(const BYTE* at) {
  WORD value;
  memcpy(&value, at, sizeof(value));
  return value;
}

size_t AlignedToDword(size_t offset) { return (offset + 3) & ~size_t(3); }

// A type or a name: 0xFFFF and a number, or a 0-terminated UTF-16 string. Reads
// within [at, end) and moves at past it.
bool ReadId(const BYTE* header, size_t* at, size_t end, LPCWSTR* id) {
  if (*at + 2 > end) return false;
  if (ReadWord(header + *at) == 0xFFFF) {
    if (*at + 4 > end) return false;
    *id = MAKEINTRESOURCEW(ReadWord(header + *at + 2));
    *at += 4;
    return true;
  }
  const size_t start = *at;
  for (;;) {
    if (*at + 2 > end) return false;
    WORD unit = ReadWord(header + *at);
    *at += 2;
    if (unit == 0) break;
  }
  if (*at - start == 2) return false;  // an empty name names nothing
  *id = reinterpret_cast<LPCWSTR>(header + start);
  return true;
}

// The empty record a 32-bit .res file begins with: no data, type and name 0.
bool IsMarker(const CE_RESOURCE& entry) {
  return entry.size == 0 && IS_INTRESOURCE(entry.type) && IS_INTRESOURCE(entry.name) &&
         reinterpret_cast<ULONG_PTR>(entry.type) == 0 && reinterpret_cast<ULONG_PTR>(entry.name) == 0;
}

}  // namespace

DWORD ReadResourceImage(const BYTE* image, size_t size, std::vector<CE_RESOURCE>* resources) {
  std::vector<CE_RESOURCE> found;
  if (image == nullptr || reinterpret_cast<ULONG_PTR>(image) % 4 != 0) return ERROR_BAD_EXE_FORMAT;
  size_t offset = 0;
  while (offset < size) {
    if (size - offset < kFixedHeader) return ERROR_BAD_EXE_FORMAT;
    const BYTE* record = image + offset;
    const DWORD dataSize = ReadDword(record);
    const DWORD headerSize = ReadDword(record + 4);
    if (headerSize < kFixedHeader + 4 + 4 + kHeaderTail) return ERROR_BAD_EXE_FORMAT;
    if (headerSize > size - offset || dataSize > size - offset - headerSize) return ERROR_BAD_EXE_FORMAT;

    CE_RESOURCE entry = {};
    size_t at = kFixedHeader;
    const size_t idsEnd = headerSize - kHeaderTail;
    if (!ReadId(record, &at, idsEnd, &entry.type) || !ReadId(record, &at, idsEnd, &entry.name)) {
      return ERROR_BAD_EXE_FORMAT;
    }
    // The type and the name, padded to a DWORD, fill the header up to its fixed
    // tail exactly; so the header's size is a multiple of four too.
    if (AlignedToDword(at) != idsEnd) return ERROR_BAD_EXE_FORMAT;
    entry.language = ReadWord(record + idsEnd + 6);
    entry.size = dataSize;
    entry.data = dataSize == 0 ? nullptr : record + headerSize;
    if (!IsMarker(entry)) {
      if (reinterpret_cast<ULONG_PTR>(entry.type) == 0 || reinterpret_cast<ULONG_PTR>(entry.name) == 0) {
        return ERROR_BAD_EXE_FORMAT;
      }
      found.push_back(entry);
    }
    offset = AlignedToDword(offset + headerSize + dataSize);
    if (found.size() > 0xFFFF) return ERROR_BAD_EXE_FORMAT;
  }
  resources->swap(found);
  return ERROR_SUCCESS;
}

}  // namespace ce
