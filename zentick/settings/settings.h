// The item's three settings, stored in its key of the Today items list.
#pragma once

#include <windows.h>

// The item's name in the host's list of Today items; its settings key is named so.
#define ZENTICK_ITEM_NAME TEXT("Orvane Velmora Clock")
inline constexpr const WCHAR* kItemName = ZENTICK_ITEM_NAME;
inline constexpr const WCHAR* kSettingsKeyPath = TEXT("Software\\Microsoft\\Today\\Items\\") ZENTICK_ITEM_NAME;
inline constexpr const WCHAR* kClockFileNameValue = TEXT("ClockFileName");
inline constexpr const WCHAR* kClockXPositionValue = TEXT("ClockXPosition");
inline constexpr const WCHAR* kShowSecondHandValue = TEXT("ShowSecondHand");

struct Settings {
  // The clock file's name without folder and extension; always zero-terminated.
  WCHAR ClockFileName[MAX_PATH];
  // 0 centred; v > 0 left with a gap of v pixels; v < 0 right with a gap of -v.
  // 1 and -1 stand for no margin.
  LONG ClockXPosition;
  // Non-zero shows the second hand.
  DWORD ShowSecondHand;
};

// Registry stages reported in ItemError.detail when LoadSettings fails.
enum SettingsStage : LONG {
  kStageOpenKey = 0,
  kStageClockFileName = 1,
  kStageClockXPosition = 2,
  kStageShowSecondHand = 3,
};

struct ItemError;

// The item's state as a load expects it: no error, no seconds pass, the base
// buffer record, the layer table and the clock file's name cleared. The fields of
// the clock freed by ReleaseClockResources are forgotten here, not freed.
void ResetLoadState();

// Resets the load state, works out moduleFolder and reads the three settings.
// A failure sets the red ItemError with the stage and the registry result.
void LoadSettings();

// The two halves of LoadSettings without its resets, for a reader that must leave
// a loaded clock alone: the module's folder with its trailing backslash (MAX_PATH
// characters), and the three values read into settings, a failure recorded in error.
void FindModuleFolder(WCHAR* folder);
void ReadStoredSettings(Settings* settings, ItemError* error);
