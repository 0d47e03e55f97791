#include "clock_fuzz_support.h"

#include <ceemu.h>

#include <cstdlib>
#include <filesystem>

#include "item/item.h"
#include "settings/settings.h"
#include "support/item_reset.h"

namespace {

constexpr const WCHAR* kClockPath = u"\\Windows\\fuzz.clv";

std::string& Root() {
  static std::string root;
  return root;
}

}  // namespace

void MakeFuzzDevice() {
  std::string root = (std::filesystem::temp_directory_path() / "zentick-fuzz-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) abort();
  std::filesystem::create_directories(root + "/Windows");
  CeSetDeviceRoot(root.c_str());
  Root() = root;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Root(), ignored);
  });
}

const std::string& FuzzDeviceRoot() { return Root(); }

void WriteFuzzClockFile(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) abort();
  HANDLE file = CreateFileW(kClockPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) abort();
  DWORD written = 0;
  if (size > 0 && (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) || written != size)) abort();
  CloseHandle(file);
}

void PrepareFuzzClockLoad(BOOL showSecondHand) {
  ResetItemState();
  ResetLoadState();
  wcscpy(g_item.moduleFolder, u"\\Windows\\");
  wcscpy(g_item.settings.ClockFileName, u"fuzz");
  g_item.settings.ShowSecondHand = showSecondHand;
}

bool IsKnownLoadOutcome(DWORD code) {
  switch (code) {
    case kErrorNone:
    case kErrorSettingsOrOpen:
    case kErrorBadMagic:
    case kErrorBadFormat:
    case kErrorReadFailure:
    case kErrorNoBuffer:
      return true;
  }
  return false;
}

void CheckFuzzClockFileClosed() {
  HANDLE again = CreateFileW(kClockPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (again == INVALID_HANDLE_VALUE) abort();
  CloseHandle(again);
}
