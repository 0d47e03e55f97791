// Windows, messages, painting, timers, and the screen's metrics.
#pragma once

#include "ce/types.h"

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_NCPAINT 0x0085
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

// WM_ACTIVATE's low word.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SIZE's wParam.
#define SIZE_RESTORED 0
// Mouse and stylus messages' wParam.
#define MK_LBUTTON 0x0001
// The parts of a window that the stylus can touch: WM_NCLBUTTONDOWN/UP's wParam.
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTBORDER 18

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_TOPMOST 0x00000008L
// A caption with an OK button at its right end; tapping it sends WM_COMMAND with IDOK (1).
#define WS_EX_CAPTIONOKBTN 0x80000000L

// The frame. A window has none unless its style asks: WS_BORDER draws a line of
// SM_CXBORDER pixels round it, WS_DLGFRAME (and WS_THICKFRAME) a frame of
// SM_CXDLGFRAME pixels, and WS_CAPTION (WS_BORDER | WS_DLGFRAME) adds above the
// client area a caption bar SM_CYCAPTION pixels high that shows the window's text
// and, with WS_EX_CAPTIONOKBTN, the OK button. The frame is drawn by
// DefWindowProcW's WM_NCPAINT; scroll bars are drawn by the controls that have
// them, and WS_VSCROLL/WS_HSCROLL take no room from the client area.

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_RESTORE 9

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

// WM_CREATE's lParam points to one: CreateWindowExW's arguments.
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Classes and windows.
CEAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
CEAPI BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
CEAPI BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW windowClass);
CEAPI int WINAPI GetClassNameW(HWND window, LPWSTR className, int maxCount);
CEAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                  int x, int y, int width, int height, HWND parent, HMENU menu,
                                  HINSTANCE instance, LPVOID parameter);
CEAPI BOOL WINAPI DestroyWindow(HWND window);
CEAPI BOOL WINAPI IsWindow(HWND window);
CEAPI BOOL WINAPI ShowWindow(HWND window, int command);
CEAPI BOOL WINAPI IsWindowVisible(HWND window);
CEAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
CEAPI BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
CEAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
CEAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
CEAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
CEAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
CEAPI HWND WINAPI GetParent(HWND window);
CEAPI BOOL WINAPI IsChild(HWND parent, HWND window);
CEAPI HWND WINAPI GetWindow(HWND window, UINT relation);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
CEAPI LONG WINAPI GetWindowLongW(HWND window, int index);
CEAPI LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
CEAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
CEAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
CEAPI BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
CEAPI int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount);
CEAPI int WINAPI GetWindowTextLengthW(HWND window);
CEAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable);
CEAPI BOOL WINAPI IsWindowEnabled(HWND window);
CEAPI HWND WINAPI SetFocus(HWND window);
CEAPI HWND WINAPI GetFocus(void);
// The stylus's messages go to the capture window, wherever it touches.
CEAPI HWND WINAPI SetCapture(HWND window);
CEAPI BOOL WINAPI ReleaseCapture(void);
CEAPI HWND WINAPI GetCapture(void);
CEAPI HWND WINAPI GetDesktopWindow(void);
CEAPI HWND WINAPI GetForegroundWindow(void);
CEAPI BOOL WINAPI SetForegroundWindow(HWND window);
CEAPI HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
CEAPI LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CEAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Messages and queues: one queue per thread; a window's messages run on the
// thread that created it.
CEAPI LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CEAPI BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CEAPI BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
CEAPI void WINAPI PostQuitMessage(int exitCode);
CEAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
CEAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
CEAPI BOOL WINAPI TranslateMessage(const MSG* msg);
CEAPI LRESULT WINAPI DispatchMessageW(const MSG* msg);
CEAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
CEAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Painting. InvalidateRect may be called from any thread: it marks the window and
// wakes its thread, and never waits for it.
CEAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
CEAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
CEAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
CEAPI BOOL WINAPI UpdateWindow(HWND window);
CEAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
CEAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
CEAPI HDC WINAPI GetDC(HWND window);
CEAPI int WINAPI ReleaseDC(HWND window, HDC dc);

// Rectangles.
CEAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
CEAPI BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
CEAPI BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b);
CEAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
CEAPI BOOL WINAPI IsRectEmpty(const RECT* rect);
CEAPI BOOL WINAPI PtInRect(const RECT* rect, POINT point);
CEAPI BOOL WINAPI CopyRect(LPRECT dest, const RECT* source);
CEAPI BOOL WINAPI SetRectEmpty(LPRECT rect);
CEAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
CEAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

// The screen.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
CEAPI int WINAPI GetSystemMetrics(int index);
