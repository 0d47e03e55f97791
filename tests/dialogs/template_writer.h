// Templates for the dialog tests: the shape of the options dialog (resource 500)
// through the compile-time encoder, and a byte writer for the fields that the
// encoder does not make (menus, class names, ordinal texts, creation data).
#pragma once

#include <ceemu_dialogs.h>
#include <ceresource.h>
#include <windows.h>

#include <string>
#include <vector>

namespace dlgtest {

inline constexpr DWORD kSentinelError = 0xDEADBEEF;
inline constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
inline constexpr WORD kNoId = 0xFFFF;

// The options dialog's template: style, size, title, font and its 13 controls.
inline constexpr ceres::DialogSpec kOptionsDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 156, 177, u"Options", 8,
    u"MS Shell Dlg"};
inline constexpr std::array<ceres::ControlSpec, 13> kOptionsControls = {{
    {DLG_CLASS_STATIC, kNoId, u"Choose the clock file to display in the today screen:",
     kChildVisible | WS_GROUP | SS_LEFT, 7, 7, 142, 18},
    {DLG_CLASS_COMBOBOX, 1003, u"", kChildVisible | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 25, 142, 54},
    {DLG_CLASS_BUTTON, 1009, u"Left", kChildVisible | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 17, 56, 29, 10},
    {DLG_CLASS_BUTTON, 1010, u"Center", kChildVisible | BS_AUTORADIOBUTTON, 17, 66, 38, 10},
    {DLG_CLASS_BUTTON, 1011, u"Right", kChildVisible | BS_AUTORADIOBUTTON, 17, 76, 33, 10},
    {DLG_CLASS_BUTTON, 1008, u"Cancel", kChildVisible | BS_PUSHBUTTON | WS_TABSTOP, 105, 130, 44, 12},
    {DLG_CLASS_STATIC, kNoId, u"version 1.0", kChildVisible | WS_GROUP | SS_LEFT, 7, 146, 142, 8},
    {DLG_CLASS_STATIC, kNoId, u"example.org", kChildVisible | WS_GROUP | SS_LEFT, 7, 155, 142, 8},
    {DLG_CLASS_STATIC, kNoId, u"Choose the horizontal alignment:", kChildVisible | WS_GROUP | SS_LEFT, 7, 45, 142,
     8},
    {DLG_CLASS_BUTTON, 1013, u"Show second hand if available", kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 91,
     142, 10},
    {DLG_CLASS_STATIC, kNoId, u"May delay the screen rotation when used on slow PDAs.",
     kChildVisible | WS_GROUP | SS_RIGHT, 7, 101, 142, 16},
    {DLG_CLASS_BUTTON, 1014, u"Margin", kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP, 95, 59, 46, 10},
    {DLG_CLASS_EDIT, 1015, u"", kChildVisible | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 95, 70, 47,
     12},
}};

inline std::vector<BYTE> OptionsTemplate() { return ceres::EncodeDialog(kOptionsDialog, kOptionsControls); }

// Writes template fields one by one, little-endian, as a resource compiler does.
class TemplateWriter {
 public:
  TemplateWriter& Word(WORD value) {
    bytes_.push_back(static_cast<BYTE>(value & 0xFF));
    bytes_.push_back(static_cast<BYTE>(value >> 8));
    return *this;
  }
  TemplateWriter& Dword(DWORD value) { return Word(static_cast<WORD>(value)).Word(static_cast<WORD>(value >> 16)); }
  TemplateWriter& String(std::u16string_view text) {
    for (char16_t c : text) Word(c);
    return Word(0);
  }
  TemplateWriter& Ordinal(WORD value) { return Word(0xFFFF).Word(value); }
  TemplateWriter& Align4() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
  }
  // DLGTEMPLATE without the variable fields.
  TemplateWriter& Header(DWORD style, WORD count, short x, short y, short cx, short cy) {
    return Dword(style).Dword(0).Word(count).Word(WORD(x)).Word(WORD(y)).Word(WORD(cx)).Word(WORD(cy));
  }
  // DLGITEMTEMPLATE without the variable fields, aligned.
  TemplateWriter& Item(DWORD style, short x, short y, short cx, short cy, WORD id) {
    return Align4().Dword(style).Dword(0).Word(WORD(x)).Word(WORD(y)).Word(WORD(cx)).Word(WORD(cy)).Word(id);
  }
  TemplateWriter& Data(const std::vector<BYTE>& data) {
    Word(static_cast<WORD>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace dlgtest
