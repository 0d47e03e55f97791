#include "today/today_screen.h"

#include <ceemu.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/input_file.h"
#include "common/png_io.h"
#include "today/wallpaper.h"

namespace {

constexpr const WCHAR* kTodayClassName = u"DesktopExplorerWindow";
constexpr const WCHAR* kOtherProgramClassName = u"EmulatedOtherProgram";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr const char16_t* kDeviceWallpaper = u"\\Windows\\wallpaper.png";

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

std::u16string DateLine(const SYSTEMTIME& now) {
  static const char16_t* kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  static const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  WCHAR line[64];
  wsprintfW(line, u"%s, %d %s %d", kDays[now.wDayOfWeek % 7], now.wDay, kMonths[(now.wMonth + 11) % 12], now.wYear);
  return line;
}

}  // namespace

TodayScreen::~TodayScreen() { Destroy(); }

void TodayScreen::Destroy() {
  UnloadItems();
  if (window_ != nullptr) {
    KillTimer(window_, kRefreshTimer);
    DestroyWindow(window_);
    window_ = nullptr;
    CeSetDesktopWindow(nullptr);
  }
  DeleteWallpaper();
}

bool TodayScreen::Create(const std::string& wallpaperPath, std::string* error) {
  // A screen made again replaces the one before: its window would otherwise stay
  // on the device, still pointing at this object after the object is gone.
  Destroy();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kTodayClassName;
  if (RegisterClassW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    *error = "cannot register the Today screen's window class (error " + std::to_string(GetLastError()) + ")";
    return false;
  }

  wallpaperPath_ = wallpaperPath;
  if (!wallpaperPath_.empty()) {
    PngReadResult read = ReadPngFile(wallpaperPath_, 8192);
    if (!read.ok) {
      *error = PrintableFileName(wallpaperPath_) + ": " + read.error;
      return false;
    }
    wallpaperPicture_ = std::move(read.image);
  } else {
    std::string devicePath = CeHostPath(kDeviceWallpaper);
    std::error_code missing;
    bool present = !devicePath.empty() && std::filesystem::exists(devicePath, missing);
    PngReadResult read = present ? ReadPngFile(devicePath, 8192) : PngReadResult{};
    // A device without a wallpaper shows the drawn one; a damaged one is said, and
    // the drawn one shows instead.
    if (present && !read.ok)
      std::fprintf(stderr, "todayhost: %s: %s; the default wallpaper shows instead\n", devicePath.c_str(),
                   read.error.c_str());
    wallpaperPicture_ = read.ok ? std::move(read.image) : DrawDefaultWallpaper(480, 640);
  }

  window_ = CreateWindowExW(0, kTodayClassName, u"Today", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            ScreenWidth(), ScreenHeight(), nullptr, nullptr, nullptr, this);
  if (window_ == nullptr) {
    *error = "cannot create the Today screen's window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  SetWindowLongPtrW(window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  CeSetDesktopWindow(window_);
  SetForegroundWindow(window_);
  PrepareWallpaper();
  SetTimer(window_, kRefreshTimer, kRefreshMilliseconds, nullptr);
  InvalidateRect(window_, nullptr, TRUE);
  return true;
}

// ---- Items ----------------------------------------------------------------------

void TodayScreen::LoadItems() {
  for (const TodayItemEntry& entry : ReadTodayItems()) {
    if (!entry.enabled) continue;
    HostedItem item;
    item.entry = entry;
    items_.push_back(item);
  }
  for (HostedItem& item : items_) LoadItem(&item);
  Layout();
}

void TodayScreen::LoadItem(HostedItem* item) {
  item->module = LoadLibraryW(item->entry.dllPath.c_str());
  if (item->module == nullptr) {
    item->problem = "cannot load " + CeUtf16ToUtf8(item->entry.dllPath) + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  item->initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(
      reinterpret_cast<void (*)()>(GetProcAddressW(item->module, MAKEINTRESOURCEW(TODAY_ORDINAL_INITIALIZE))));
  if (item->initialize == nullptr) {
    item->problem = "the module has no entry point " + std::to_string(TODAY_ORDINAL_INITIALIZE);
    return;
  }
  InitializeItem(item);
}

void TodayScreen::InitializeItem(HostedItem* item) {
  TODAYLISTITEM& list = item->listItem;
  memset(&list, 0, sizeof(list));
  size_t nameLength = std::min<size_t>(item->entry.name.size(), MAX_ITEMNAME - 1);
  std::copy_n(item->entry.name.c_str(), nameLength, list.szName);
  size_t pathLength = std::min<size_t>(item->entry.dllPath.size(), MAX_PATH - 1);
  std::copy_n(item->entry.dllPath.c_str(), pathLength, list.szDLLPath);
  list.tlit = tlitCustom;
  list.dwOrder = item->entry.order;
  list.fEnabled = item->entry.enabled;
  list.fOptions = item->entry.hasOptions;
  list.hinstDLL = item->module;
  list.cyp = 0;
  item->window = item->initialize(&list, window_);
  list.hwndCustom = item->window;
  item->problem = item->window == nullptr ? "the item made no window" : "";
  if (item->window != nullptr) QueryHeight(item);
}

void TodayScreen::DestroyItemWindow(HostedItem* item) {
  if (item->window == nullptr) return;
  SendMessageW(item->window, WM_TODAYCUSTOM_CLEARCACHE, reinterpret_cast<WPARAM>(&item->listItem), 0);
  DestroyWindow(item->window);
  item->window = nullptr;
  item->listItem.hwndCustom = nullptr;
}

void TodayScreen::UnloadItems() {
  for (HostedItem& item : items_) {
    DestroyItemWindow(&item);
    if (item.module != nullptr) FreeLibrary(item.module);
  }
  items_.clear();
}

void TodayScreen::ReinitializeItem(size_t index) {
  if (index >= items_.size() || items_[index].initialize == nullptr) return;
  DestroyItemWindow(&items_[index]);
  InitializeItem(&items_[index]);
  Layout();
}

void TodayScreen::ReinitializeAll() {
  for (size_t i = 0; i < items_.size(); ++i) {
    DestroyItemWindow(&items_[i]);
    if (items_[i].initialize != nullptr) InitializeItem(&items_[i]);
  }
  Layout();
}

bool TodayScreen::QueryHeight(HostedItem* item) {
  DWORD before = item->listItem.cyp;
  SendMessageW(item->window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item->listItem), 0);
  return item->listItem.cyp != before;
}

void TodayScreen::QueryHeights() {
  bool changed = false;
  for (HostedItem& item : items_)
    if (item.window != nullptr && QueryHeight(&item)) changed = true;
  if (changed) Layout();
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (now.wDay != shownDay_) {
    RECT header = {0, 0, ScreenWidth(), HeaderHeight()};
    InvalidateRect(window_, &header, TRUE);
  }
}

// Items stand one under the other below the header, each as wide as the screen
// and as high as its cyp.
void TodayScreen::Layout() {
  int y = HeaderHeight();
  for (HostedItem& item : items_) {
    if (item.window == nullptr) continue;
    int height = static_cast<int>(item.listItem.cyp);
    MoveWindow(item.window, 0, y, ScreenWidth(), height, TRUE);
    y += height;
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void TodayScreen::ScreenChanged() {
  MoveWindow(window_, 0, 0, ScreenWidth(), ScreenHeight(), TRUE);
  PrepareWallpaper();
  Layout();
  for (HostedItem& item : items_)
    if (item.window != nullptr) InvalidateRect(item.window, nullptr, TRUE);
}

int TodayScreen::ItemAt(int x, int y) const {
  POINT point = {x, y};
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].window == nullptr) continue;
    RECT frame;
    GetWindowRect(items_[i].window, &frame);
    if (PtInRect(&frame, point)) return static_cast<int>(i);
  }
  return -1;
}

// ---- Wallpaper and painting -----------------------------------------------------------

void TodayScreen::PrepareWallpaper() {
  DeleteWallpaper();
  RgbaImage covered = CoverScreen(wallpaperPicture_, ScreenWidth(), ScreenHeight());
  wallpaperBitmap_ = CreateScreenBitmap(covered);
  wallpaperDc_ = CreateCompatibleDC(nullptr);
  SelectObject(wallpaperDc_, wallpaperBitmap_);
}

void TodayScreen::DeleteWallpaper() {
  if (wallpaperDc_ != nullptr) DeleteDC(wallpaperDc_);
  if (wallpaperBitmap_ != nullptr) DeleteObject(wallpaperBitmap_);
  wallpaperDc_ = nullptr;
  wallpaperBitmap_ = nullptr;
}

int TodayScreen::HeaderHeight() { return CeScaleForDpi(kHeaderHeight); }

void TodayScreen::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  RECT area = paint.rcPaint;
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, wallpaperDc_, area.left, area.top,
         SRCCOPY);
  SYSTEMTIME now;
  GetLocalTime(&now);
  shownDay_ = now.wDay;
  std::u16string date = DateLine(now);
  RECT header = {CeScaleForDpi(6), CeScaleForDpi(4), ScreenWidth() - CeScaleForDpi(6), HeaderHeight()};
  // The date in 9 points, as many pixels as the screen's dots per inch make them.
  LOGFONTW dateFont = {};
  dateFont.lfHeight = -(9 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;
  dateFont.lfWeight = FW_NORMAL;
  std::u16string face = u"DejaVu Sans";
  face.copy(dateFont.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&dateFont);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextW(dc, date.c_str(), -1, &header, DT_LEFT | DT_SINGLELINE);
  if (oldFont) SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
  EndPaint(window_, &paint);
}

// The part of the wallpaper behind the item window, into the item's context.
LRESULT TodayScreen::DrawWatermark(const TODAYDRAWWATERMARKINFO* info) {
  if (info == nullptr) return FALSE;
  POINT origin = {0, 0};
  ClientToScreen(info->hwnd, &origin);
  ScreenToClient(window_, &origin);
  const RECT& rc = info->rc;
  BitBlt(info->hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, wallpaperDc_, origin.x + rc.left,
         origin.y + rc.top, SRCCOPY);
  return TRUE;
}

LRESULT CALLBACK TodayScreen::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* screen = reinterpret_cast<TodayScreen*>(GetWindowLongPtrW(window, GWL_USERDATA));
  if (screen == nullptr || screen->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
  return screen->HandleMessage(message, wParam, lParam);
}

LRESULT TodayScreen::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole update with the wallpaper
    case WM_TIMER:
      if (wParam == kRefreshTimer) QueryHeights();
      return 0;
    case TODAYM_DRAWWATERMARK:
      return DrawWatermark(reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam));
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

// ---- Another program ------------------------------------------------------------

OtherProgram::~OtherProgram() {
  if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK OtherProgram::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(RGB(236, 236, 232));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(40, 40, 40));
    RECT text = {12, 12, client.right - 12, client.bottom - 12};
    DrawTextW(dc, u"Another program is in front.\nThe Today screen's clock does not render meanwhile.", -1, &text,
              DT_WORDBREAK);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

void OtherProgram::BringToFront() {
  if (window_ == nullptr) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = kOtherProgramClassName;
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, kOtherProgramClassName, u"Other", WS_POPUP, 0, 0, ScreenWidth(), ScreenHeight(),
                              nullptr, nullptr, nullptr, nullptr);
  }
  MoveWindow(window_, 0, 0, ScreenWidth(), ScreenHeight(), FALSE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  InvalidateRect(window_, nullptr, TRUE);
}

void OtherProgram::SendBack(HWND today) {
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
  SetForegroundWindow(today);
}
