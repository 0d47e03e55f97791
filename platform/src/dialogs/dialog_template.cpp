// Reading dialog templates: a DLGTEMPLATE, the menu, class and title fields, the
// font with DS_SETFONT, and each DLGITEMTEMPLATE on a 4-byte boundary with its
// class, text and creation data. Every field is read through a cursor that knows
// where the bytes end, so a short or malformed template is refused, never overrun.
#include "dialogs/dialog_template.h"

namespace ce::dialogs {

namespace {

// Offsets are counted from the template's first byte: the platform aligns controls
// to 4 bytes of the resource, whose data starts aligned.
class Cursor {
 public:
  Cursor(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Word(WORD* value) {
    if (size_ - offset_ < 2) return false;
    *value = static_cast<WORD>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool Dword(DWORD* value) {
    WORD low = 0, high = 0;
    if (size_ - offset_ < 4) return false;
    Word(&low);
    Word(&high);
    *value = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
    return true;
  }
  bool Short(short* value) {
    WORD word = 0;
    if (!Word(&word)) return false;
    *value = static_cast<short>(word);
    return true;
  }
  // A terminated UTF-16 string; the terminator must lie within the bytes.
  bool String(std::u16string* text) {
    text->clear();
    for (;;) {
      WORD unit = 0;
      if (!Word(&unit)) return false;
      if (unit == 0) return true;
      text->push_back(static_cast<char16_t>(unit));
    }
  }
  // A field that is absent (0x0000), a number (0xFFFF, then the number) or a string.
  bool Name(CeTemplateName* name) {
    WORD first = 0;
    if (size_ - offset_ < 2) return false;
    first = static_cast<WORD>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    *name = CeTemplateName{};
    if (first == 0x0000) {
      offset_ += 2;
      return true;
    }
    if (first == 0xFFFF) {
      offset_ += 2;
      name->kind = CeTemplateName::Kind::Ordinal;
      return Word(&name->ordinal);
    }
    name->kind = CeTemplateName::Kind::String;
    return String(&name->text);
  }
  bool Bytes(size_t count, std::vector<BYTE>* out) {
    if (size_ - offset_ < count) return false;
    out->assign(bytes_ + offset_, bytes_ + offset_ + count);
    offset_ += count;
    return true;
  }
  bool AlignTo4() {
    size_t aligned = (offset_ + 3) & ~size_t(3);
    if (aligned > size_) return false;
    offset_ = aligned;
    return true;
  }

 private:
  const BYTE* bytes_;
  size_t size_;
  size_t offset_ = 0;
};

bool ReadItem(Cursor& cursor, CeDialogItemTemplate* item) {
  WORD dataSize = 0;
  return cursor.AlignTo4() && cursor.Dword(&item->style) && cursor.Dword(&item->exStyle) &&
         cursor.Short(&item->x) && cursor.Short(&item->y) && cursor.Short(&item->cx) && cursor.Short(&item->cy) &&
         cursor.Word(&item->id) && cursor.Name(&item->className) && cursor.Name(&item->text) &&
         cursor.Word(&dataSize) && cursor.Bytes(dataSize, &item->creationData);
}

}  // namespace

DWORD ParseTemplate(const BYTE* bytes, size_t size, CeDialogTemplate* parsed) {
  if (bytes == nullptr || parsed == nullptr) return ERROR_INVALID_PARAMETER;
  CeDialogTemplate result;
  Cursor cursor(bytes, size);
  WORD count = 0;
  if (!cursor.Dword(&result.style) || !cursor.Dword(&result.exStyle)) return ERROR_INVALID_PARAMETER;
  // The extended form starts with a version of 1 and the signature 0xFFFF where the
  // style would be; this platform reads only the plain form.
  if (result.style == 0xFFFF0001u) return ERROR_INVALID_PARAMETER;
  if (!cursor.Word(&count) || !cursor.Short(&result.x) || !cursor.Short(&result.y) || !cursor.Short(&result.cx) ||
      !cursor.Short(&result.cy))
    return ERROR_INVALID_PARAMETER;
  if (!cursor.Name(&result.menu) || !cursor.Name(&result.className) || !cursor.String(&result.title))
    return ERROR_INVALID_PARAMETER;
  if (result.style & DS_SETFONT) {
    result.hasFont = true;
    if (!cursor.Word(&result.pointSize) || !cursor.String(&result.faceName)) return ERROR_INVALID_PARAMETER;
  }
  // Each control takes at least 24 bytes, so the count cannot make the vector grow
  // beyond what the bytes could hold.
  if (size / 24 < count) return ERROR_INVALID_PARAMETER;
  result.items.resize(count);
  for (CeDialogItemTemplate& item : result.items)
    if (!ReadItem(cursor, &item)) return ERROR_INVALID_PARAMETER;
  *parsed = std::move(result);
  return ERROR_SUCCESS;
}

}  // namespace ce::dialogs

BOOL CeParseDialogTemplate(const void* bytes, size_t size, CeDialogTemplate* parsed) {
  DWORD error = ce::dialogs::ParseTemplate(static_cast<const BYTE*>(bytes), size, parsed);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
