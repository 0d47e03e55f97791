// Dialog resource 500: "Options", 156 x 177 dialog units, 13 controls in tab order.
#include <ceresource.h>

#include "settings/options_dialog.h"

namespace {

constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
constexpr WORD kNoId = 0xFFFF;

constexpr ceres::DialogSpec kDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 156, 177, u"Options", 8,
    u"MS Shell Dlg"};

constexpr std::array<ceres::ControlSpec, 13> kControls = {{
    {DLG_CLASS_STATIC, kNoId, u"Choose the clock file to display in the today screen:",
     kChildVisible | WS_GROUP | SS_LEFT, 7, 7, 142, 18},
    {DLG_CLASS_COMBOBOX, IDC_CLOCK_FILE, u"", kChildVisible | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 25,
     142, 54},
    {DLG_CLASS_BUTTON, IDC_ALIGN_LEFT, u"Left", kChildVisible | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 17,
     56, 29, 10},
    {DLG_CLASS_BUTTON, IDC_ALIGN_CENTER, u"Center", kChildVisible | BS_AUTORADIOBUTTON, 17, 66, 38, 10},
    {DLG_CLASS_BUTTON, IDC_ALIGN_RIGHT, u"Right", kChildVisible | BS_AUTORADIOBUTTON, 17, 76, 33, 10},
    {DLG_CLASS_BUTTON, IDC_CANCEL_BUTTON, u"Cancel", kChildVisible | BS_PUSHBUTTON | WS_TABSTOP, 105, 130, 44,
     12},
    {DLG_CLASS_STATIC, kNoId, u"zentick clock item 1.0", kChildVisible | WS_GROUP | SS_LEFT, 7, 146, 142, 8},
    {DLG_CLASS_STATIC, kNoId, u"zentick.example.org", kChildVisible | WS_GROUP | SS_LEFT, 7, 155, 142, 8},
    {DLG_CLASS_STATIC, kNoId, u"Choose the horizontal alignment:", kChildVisible | WS_GROUP | SS_LEFT, 7, 45, 142,
     8},
    {DLG_CLASS_BUTTON, IDC_SHOW_SECOND_HAND, u"Show second hand if available",
     kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 91, 142, 10},
    {DLG_CLASS_STATIC, kNoId, u"May delay the screen rotation when used on slow PDAs.",
     kChildVisible | WS_GROUP | SS_RIGHT, 7, 101, 142, 16},
    {DLG_CLASS_BUTTON, IDC_MARGIN, u"Margin", kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP, 95, 59, 46, 10},
    {DLG_CLASS_EDIT, IDC_MARGIN_VALUE, u"",
     kChildVisible | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 95, 70, 47, 12},
}};

constexpr size_t kTemplateSize = ceres::EncodeDialog(kDialog, kControls).size();
// Templates are read as DWORD-aligned structures.
alignas(4) constexpr std::array<BYTE, kTemplateSize> kTemplate =
    ceres::DialogBytes<kTemplateSize>(kDialog, kControls);

}  // namespace

const BYTE* OptionsDialogTemplate() { return kTemplate.data(); }
DWORD OptionsDialogTemplateSize() { return static_cast<DWORD>(kTemplate.size()); }
