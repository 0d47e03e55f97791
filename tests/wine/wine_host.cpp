// A small Win32 Today host for the cross-built item, run under Wine: it loads
// zentick.dll from a work folder that holds the clock files, seeds the item's
// registry key, creates the item through ordinal 240 under a parent window that
// answers TODAYM_DRAWWATERMARK with a plain colour, asks for the height, paints,
// and writes what the item painted. It runs each case of a plan and the options
// dialog through ordinal 241.
//
// The item's own calls to AlphaBlend, GetLocalTime and DrawTextW go through this
// host (their import entries in the loaded DLL are pointed here): the host serves
// the time of each case, keeps a copy of each layer buffer the item blends, with
// the place it blends it to, and keeps the text the item draws. All of them then
// go on to the system's own calls.
//
// Usage: zentick_wine_host WORK_FOLDER OUTPUT_FOLDER
//   WORK_FOLDER holds zentick.dll, the clock files and plan.txt; each line of the
//   plan is "NAME CLOCK XPOSITION SECONDS HH:MM:SS" (CLOCK "-" for no key at all),
//   or "options NAME CLOCK" for the options dialog.
// Writes OUTPUT_FOLDER/results.txt and, per case, NAME.base.bgra, NAME.seconds.bgra
// (empty without a seconds pass) and NAME.screen565 (the item window's pixels,
// top row first, 16 bits each).
#include <windows.h>
#include <todaycmn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/options_dialog.h"
#include "settings/settings.h"

namespace {

constexpr int kTodayOrdinalInitialize = 240;
constexpr int kTodayOrdinalOptions = 241;
constexpr COLORREF kWatermark = RGB(32, 64, 128);  // exact in 5-6-5

typedef HWND(WINAPI* InitializeItem)(TODAYLISTITEM*, HWND);
typedef BOOL(WINAPI* AlphaBlendCall)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
typedef void(WINAPI* GetLocalTimeCall)(LPSYSTEMTIME);
typedef int(WINAPI* DrawTextCall)(HDC, LPCWSTR, int, LPRECT, UINT);

struct Blend {
  int x = 0;
  int y = 0;
  std::vector<BYTE> bytes;  // the source DIB section's bits, as they lie in memory
};

AlphaBlendCall realAlphaBlend = nullptr;
GetLocalTimeCall realGetLocalTime = nullptr;
DrawTextCall realDrawText = nullptr;
SYSTEMTIME servedTime;
std::vector<Blend> blends;
std::wstring drawnText;

BOOL WINAPI HostAlphaBlend(HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw, int sh,
                           BLENDFUNCTION blend) {
  Blend seen;
  seen.x = dx;
  seen.y = dy;
  DIBSECTION section;
  HGDIOBJ bitmap = GetCurrentObject(src, OBJ_BITMAP);
  if (GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) && section.dsBm.bmBits != nullptr) {
    const BYTE* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    seen.bytes.assign(bits, bits + size_t(section.dsBm.bmWidthBytes) * size_t(section.dsBm.bmHeight));
  }
  blends.push_back(seen);
  return realAlphaBlend(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, blend);
}

void WINAPI HostGetLocalTime(LPSYSTEMTIME time) { *time = servedTime; }

int WINAPI HostDrawText(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  drawnText.assign(text, length < 0 ? wcslen(text) : size_t(length));
  return realDrawText(dc, text, length, rect, format);
}

// Points the module's import entry for dll!function at replacement.
bool RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement, void** original) {
  BYTE* base = reinterpret_cast<BYTE*>(module);
  auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; import->Name != 0; ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dll) != 0) continue;
    auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&addresses->u1.Function, sizeof(addresses->u1.Function), PAGE_READWRITE, &protection);
      *original = reinterpret_cast<void*>(addresses->u1.Function);
      addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&addresses->u1.Function, sizeof(addresses->u1.Function), protection, &protection);
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_DRAWWATERMARK) {
    auto info = reinterpret_cast<TODAYDRAWWATERMARKINFO*>(lParam);
    HBRUSH brush = CreateSolidBrush(kWatermark);
    FillRect(info->hdc, &info->rc, brush);
    DeleteObject(brush);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring Wide(const std::string& text) {
  std::wstring out;
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

// The text in one line: line breaks written as \n, backslashes doubled.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  return out;
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = size == 0 || fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

LONG SeedSettings(const std::string& clock, LONG position, DWORD seconds) {
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKeyPath);
  if (clock == "-") return ERROR_SUCCESS;  // no key: the item's red failure
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  std::wstring name = Wide(clock);
  result = RegSetValueExW(key, kClockFileNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                          DWORD((name.size() + 1) * sizeof(wchar_t)));
  if (result == ERROR_SUCCESS)
    result = RegSetValueExW(key, kClockXPositionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&position), 4);
  if (result == ERROR_SUCCESS)
    result = RegSetValueExW(key, kShowSecondHandValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds), 4);
  RegCloseKey(key);
  return result;
}

// The item window's pixels as the screen holds them, 5-6-5, top row first.
std::vector<WORD> CaptureScreen(HWND window, int width, int height) {
  std::vector<WORD> pixels;
  if (width <= 0 || height <= 0) return pixels;
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info = {};
  info.header.biSize = sizeof(info.header);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  void* bits = nullptr;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const WORD* words = static_cast<const WORD*>(bits);
  const size_t stride = size_t((width + 1) & ~1);  // rows of a DIB are DWORD-aligned
  for (int row = 0; row < height; ++row) pixels.insert(pixels.end(), words + row * stride, words + row * stride + width);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

struct Host {
  HMODULE module = nullptr;
  InitializeItem initialize = nullptr;
  DLGPROC options = nullptr;
  HWND parent = nullptr;
  int screenWidth = 0;
  std::string output;
  FILE* results = nullptr;
};

bool RunItemCase(Host& host, const std::string& name, const std::string& clock, LONG position, DWORD seconds,
                 const SYSTEMTIME& time) {
  LONG seeded = SeedSettings(clock, position, seconds);
  if (seeded != ERROR_SUCCESS) {
    fprintf(stderr, "%s: the item's key cannot be seeded (%ld)\n", name.c_str(), seeded);
    return false;
  }
  servedTime = time;
  blends.clear();
  drawnText.clear();

  TODAYLISTITEM item = {};
  item.fEnabled = TRUE;
  HWND window = host.initialize(&item, host.parent);
  if (window == nullptr) {
    fprintf(stderr, "%s: InitializeCustomItem gave no window\n", name.c_str());
    return false;
  }
  LRESULT changed = SendMessageW(window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item), 0);
  const int height = int(item.cyp);
  SetWindowPos(window, nullptr, 0, 0, host.screenWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  Pump();
  std::vector<WORD> screen = CaptureScreen(window, host.screenWidth, height);
  DestroyWindow(window);
  Pump();

  const std::string prefix = host.output + "\\" + name;
  const std::vector<BYTE> none;
  const std::vector<BYTE>& base = blends.size() > 0 ? blends[0].bytes : none;
  const std::vector<BYTE>& second = blends.size() > 1 ? blends[1].bytes : none;
  bool written = WriteFileBytes(prefix + ".base.bgra", base.data(), base.size()) &&
                 WriteFileBytes(prefix + ".seconds.bgra", second.data(), second.size()) &&
                 WriteFileBytes(prefix + ".screen565", screen.data(), screen.size() * sizeof(WORD));
  fprintf(host.results,
          "case %s clock=%s xposition=%ld seconds=%lu time=%02u:%02u:%02u changed=%d cyp=%d width=%d blends=%u "
          "blendx=%d watermark=%06lX text=%s\n",
          name.c_str(), clock.c_str(), long(position), static_cast<unsigned long>(seconds), time.wHour,
          time.wMinute, time.wSecond, int(changed), height, host.screenWidth, unsigned(blends.size()),
          blends.empty() ? 0 : blends[0].x, static_cast<unsigned long>(kWatermark),
          Escaped(Utf8(drawnText)).c_str());
  return written;
}

// Drives the modal options dialog from a timer of the parent: pick the clock, Right,
// Margin 7, Done.
std::wstring optionsClock;
bool optionsDriven = false;

BOOL CALLBACK FindOptionsDialog(HWND window, LPARAM found) {
  wchar_t className[16];
  if (GetClassNameW(window, className, 16) > 0 && wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK DriveOptions(HWND parent, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindOptionsDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;
  KillTimer(parent, timer);
  LRESULT index = SendDlgItemMessageW(dialog, IDC_CLOCK_FILE, CB_FINDSTRINGEXACT, WPARAM(-1),
                                      reinterpret_cast<LPARAM>(optionsClock.c_str()));
  SendDlgItemMessageW(dialog, IDC_CLOCK_FILE, CB_SETCURSEL, WPARAM(index), 0);
  SendDlgItemMessageW(dialog, IDC_ALIGN_RIGHT, BM_CLICK, 0, 0);
  if (SendDlgItemMessageW(dialog, IDC_MARGIN, BM_GETCHECK, 0, 0) != BST_CHECKED)
    SendDlgItemMessageW(dialog, IDC_MARGIN, BM_CLICK, 0, 0);
  SetDlgItemTextW(dialog, IDC_MARGIN_VALUE, L"7");
  optionsDriven = true;
  // Done: the title bar's button sends IDOK.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

bool ReadDword(HKEY key, const wchar_t* name, DWORD* value) {
  DWORD type = 0, size = sizeof(*value);
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

bool RunOptionsCase(Host& host, const std::string& name, const std::string& clock) {
  // A key to start from: another clock, centred, no second hand.
  SeedSettings("none", 0, 0);
  optionsClock = Wide(clock);
  optionsDriven = false;
  SetTimer(host.parent, 1, 50, DriveOptions);
  INT_PTR result =
      DialogBoxParamW(host.module, MAKEINTRESOURCEW(kOptionsDialogResource), host.parent, host.options, 0);
  KillTimer(host.parent, 1);

  HKEY key = nullptr;
  wchar_t stored[MAX_PATH] = {};
  DWORD position = 0, seconds = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof(stored) - sizeof(wchar_t);
    RegQueryValueExW(key, kClockFileNameValue, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size);
    ReadDword(key, kClockXPositionValue, &position);
    ReadDword(key, kShowSecondHandValue, &seconds);
    RegCloseKey(key);
  }
  fprintf(host.results, "options %s driven=%d result=%ld ClockFileName=%s ClockXPosition=%ld ShowSecondHand=%lu\n",
          name.c_str(), int(optionsDriven), long(result), Utf8(stored).c_str(), long(LONG(position)),
          static_cast<unsigned long>(seconds));
  return optionsDriven;
}

bool ParseTime(const char* text, SYSTEMTIME* time) {
  unsigned h = 0, m = 0, s = 0;
  if (sscanf(text, "%u:%u:%u", &h, &m, &s) != 3 || h > 23 || m > 59 || s > 59) return false;
  *time = SYSTEMTIME();
  time->wYear = 2026;
  time->wMonth = 12;
  time->wDay = 19;
  time->wHour = WORD(h);
  time->wMinute = WORD(m);
  time->wSecond = WORD(s);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: zentick_wine_host WORK_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string work = argv[1];
  Host host;
  host.output = argv[2];
  host.screenWidth = GetSystemMetrics(SM_CXSCREEN);

  host.module = LoadLibraryW(Wide(work + "\\zentick.dll").c_str());
  if (host.module == nullptr) {
    fprintf(stderr, "zentick.dll does not load (%lu)\n", GetLastError());
    return 1;
  }
  host.initialize = reinterpret_cast<InitializeItem>(
      reinterpret_cast<void*>(GetProcAddress(host.module, MAKEINTRESOURCEA(kTodayOrdinalInitialize))));
  host.options = reinterpret_cast<DLGPROC>(
      reinterpret_cast<void*>(GetProcAddress(host.module, MAKEINTRESOURCEA(kTodayOrdinalOptions))));
  if (host.initialize == nullptr || host.options == nullptr) {
    fprintf(stderr, "zentick.dll lacks ordinal 240 or 241\n");
    return 1;
  }
  if (!RedirectImport(host.module, "msimg32.dll", "AlphaBlend", reinterpret_cast<void*>(HostAlphaBlend),
                      reinterpret_cast<void**>(&realAlphaBlend)) ||
      !RedirectImport(host.module, "kernel32.dll", "GetLocalTime", reinterpret_cast<void*>(HostGetLocalTime),
                      reinterpret_cast<void**>(&realGetLocalTime)) ||
      !RedirectImport(host.module, "user32.dll", "DrawTextW", reinterpret_cast<void*>(HostDrawText),
                      reinterpret_cast<void**>(&realDrawText))) {
    fprintf(stderr, "zentick.dll does not import AlphaBlend, GetLocalTime and DrawTextW as expected\n");
    return 1;
  }

  WNDCLASSW parentClass = {};
  parentClass.lpfnWndProc = ParentProc;
  parentClass.hInstance = GetModuleHandleW(nullptr);
  parentClass.lpszClassName = L"ZentickWineToday";
  RegisterClassW(&parentClass);
  host.parent = CreateWindowExW(0, parentClass.lpszClassName, L"Today", WS_POPUP | WS_VISIBLE, 0, 0,
                                host.screenWidth, GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                parentClass.hInstance, nullptr);
  if (host.parent == nullptr) {
    fprintf(stderr, "no parent window (%lu)\n", GetLastError());
    return 1;
  }
  Pump();

  FILE* plan = fopen((work + "\\plan.txt").c_str(), "r");
  host.results = fopen((host.output + "\\results.txt").c_str(), "w");
  if (plan == nullptr || host.results == nullptr) {
    fprintf(stderr, "the plan or the results cannot be opened\n");
    return 1;
  }
  fprintf(host.results, "screen %d %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
          GetDeviceCaps(GetDC(nullptr), BITSPIXEL));
  char line[512];
  int failures = 0;
  while (fgets(line, sizeof(line), plan) != nullptr) {
    char name[128], clock[260], timeText[16];
    long position = 0;
    unsigned long seconds = 0;
    SYSTEMTIME time;
    if (line[0] == '#' || line[0] == '\n') continue;
    if (sscanf(line, "options %127s %259s", name, clock) == 2) {
      if (!RunOptionsCase(host, name, clock)) ++failures;
    } else if (sscanf(line, "%127s %259s %ld %lu %15s", name, clock, &position, &seconds, timeText) == 5 &&
               ParseTime(timeText, &time)) {
      if (!RunItemCase(host, name, clock, position, DWORD(seconds), time)) ++failures;
    } else {
      fprintf(stderr, "a plan line that says nothing: %s", line);
      ++failures;
    }
    fflush(host.results);
  }
  fclose(plan);
  fclose(host.results);
  DestroyWindow(host.parent);
  FreeLibrary(host.module);
  return failures == 0 ? 0 : 1;
}
