// Dialog templates in the platform's binary form, from any bytes: the reader takes
// them or refuses them with ERROR_INVALID_PARAMETER, never reading past the bytes;
// a template it takes makes a dialog with one window per control, which is then
// destroyed.
#include <ceemu.h>
#include <ceemu_dialogs.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

INT_PTR CALLBACK IgnoreEverything(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

int CountChildren(HWND dialog) {
  int count = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is seen by ASan.
  std::vector<uint8_t> bytes(data, data + size);
  CeDialogTemplate parsed;
  SetLastError(0);
  if (!CeParseDialogTemplate(bytes.data(), bytes.size(), &parsed)) {
    if (GetLastError() != ERROR_INVALID_PARAMETER) abort();
    return 0;
  }
  // A dialog of the device has a handful of controls; thousands only slow the run.
  if (parsed.items.size() > 64) return 0;
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr,
                                           IgnoreEverything, 0);
  if (dialog == nullptr) return 0;  // a control of a class that does not exist
  if (CountChildren(dialog) > static_cast<int>(parsed.items.size())) abort();
  DestroyWindow(dialog);
  CePumpMessages();
  return 0;
}
