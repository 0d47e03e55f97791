// The item's entry points and its window's pieces.
#pragma once

#include <windows.h>
#include <todaycmn.h>

inline constexpr const WCHAR* kItemClassName = TEXT("VelmoraPPC");
// The item window is created this wide and 0 high; the host sizes it from cyp.
inline constexpr int kItemWindowWidth = 240;
// The height stated for a failed load when no clock height is known.
inline constexpr DWORD kErrorPanelHeight = 120;

extern "C" BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID reserved);
ATOM RegisterItemClass(HINSTANCE instance);

// Export 240: creates the item window and loads everything; 0 when the item is
// disabled or its window cannot be made.
extern "C" HWND WINAPI InitializeCustomItem(TODAYLISTITEM* item, HWND parent);
// Frees what a load and its first render made; safe when nothing is loaded.
void ReleaseClockResources();

LRESULT CALLBACK ItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The error panel's text for the ItemError, as the panel paints it: the banner,
// the system error, the detail and the system's message. text has room for
// kPanelTextChars characters, terminator included.
inline constexpr int kPanelTextChars = 100;
void ComposePanelText(WCHAR* text, const WCHAR* message);
void ComposeErrorPanelText(WCHAR* text);

// Painting and the host's messages.
LRESULT OnPaint(HWND window);
LRESULT OnEraseBackground(HWND window);
LRESULT OnClearCache();
LRESULT OnQueryRefreshCache(TODAYLISTITEM* item);
// The clock's left edge in the window for an alignment code and a client width.
LONG ClockXForPosition(LONG position, LONG clientWidth, LONG bufferWidth, LONG clockWidth);

// The tick thread.
void StartTickThread(HWND window);
void StopTickThread();
DWORD WINAPI TickThreadProc(LPVOID parameter);
// The Today screen is the platform's desktop window; it is in front when it is the
// foreground window.
BOOL IsTodayInFront();
// How long the thread sleeps after a pass whose work took `elapsed` milliseconds.
DWORD TickSleepAfter(DWORD elapsed);
