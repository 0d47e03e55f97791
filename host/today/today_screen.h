// The Today screen of the emulated device: the desktop window, its wallpaper, and
// the items it loads from the registry and stacks by their heights.
#pragma once

#include <todaycmn.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/rgba_image.h"
#include "today/today_items.h"

struct HostedItem {
  TodayItemEntry entry;
  HMODULE module = nullptr;
  PFNCUSTOMINITIALIZEITEM initialize = nullptr;
  TODAYLISTITEM listItem{};
  HWND window = nullptr;
  std::string problem;  // why the item is not shown, when it is not
};

class TodayScreen {
 public:
  // The band at the top of the screen that shows the date, above the items: its
  // height at 96 dots per inch, and as the screen draws it (twice that on VGA).
  static constexpr int kHeaderHeight = 24;
  static int HeaderHeight();
  // How often the host asks its items whether their height changed.
  static constexpr UINT kRefreshMilliseconds = 2000;

  TodayScreen() = default;
  ~TodayScreen();
  TodayScreen(const TodayScreen&) = delete;
  TodayScreen& operator=(const TodayScreen&) = delete;

  // Makes the desktop window and brings it to the front. wallpaperPath empty: the
  // device's own wallpaper (\Windows\wallpaper.png, else one drawn by code). A
  // second Create replaces the first screen, its items unloaded.
  bool Create(const std::string& wallpaperPath, std::string* error);

  // Loads every enabled item of the registry, initialises it, asks its height and
  // lays the screen out.
  void LoadItems();
  // Clears each item's cache, destroys its window and frees its module.
  void UnloadItems();
  // Clears the cache, destroys the window and initialises the item again (its
  // module stays loaded), then asks its height: how new settings take effect.
  void ReinitializeItem(size_t index);
  void ReinitializeAll();
  // Asks every item for its height; lays the screen out again when one changed.
  void QueryHeights();
  // The screen turned or changed size: the window, the wallpaper and the layout follow.
  void ScreenChanged();

  // The item whose window holds the screen point, or -1.
  int ItemAt(int x, int y) const;
  const std::vector<HostedItem>& items() const { return items_; }
  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  LRESULT DrawWatermark(const TODAYDRAWWATERMARKINFO* info);
  void PrepareWallpaper();
  void DeleteWallpaper();
  // Unloads the items and destroys the window and the wallpaper's drawing.
  void Destroy();
  void Layout();
  void LoadItem(HostedItem* item);
  void InitializeItem(HostedItem* item);
  void DestroyItemWindow(HostedItem* item);
  bool QueryHeight(HostedItem* item);

  HWND window_ = nullptr;
  std::string wallpaperPath_;
  RgbaImage wallpaperPicture_;
  HDC wallpaperDc_ = nullptr;
  HBITMAP wallpaperBitmap_ = nullptr;
  std::vector<HostedItem> items_;
  WORD shownDay_ = 0;
};

// A window of "another program" that can be brought in front of the Today screen
// and sent back, so that the items see the Today screen lose the foreground.
class OtherProgram {
 public:
  ~OtherProgram();
  void BringToFront();
  void SendBack(HWND today);
  bool inFront() const { return window_ != nullptr && IsWindowVisible(window_); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
};
