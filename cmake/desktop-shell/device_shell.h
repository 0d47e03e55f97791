// The two shell interfaces of the handheld that a desktop's SDK does not have: the
// Today screen's item contract and the full-screen dialog helper. Only the names the
// clock item uses, so that its sources build unchanged for a desktop (the cross
// build and the Wine test host); the device's own SDK supplies the full headers.
#pragma once

#include <windows.h>

// --- Today screen items ---

// The host's record of one item. A desktop build only needs the two fields the item
// reads and writes; the test host that shows the item fills the record with this
// same header, so the layout is shared.
typedef struct _TODAYLISTITEM {
  DWORD cyp;      // the item's height in pixels, stated by the item
  BOOL fEnabled;  // 0: the item gets no window
} TODAYLISTITEM;

// Sent by an item to its parent: draw the part of the wallpaper behind hwnd into hdc
// over rc.
typedef struct _TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
} TODAYDRAWWATERMARKINFO;

#define TODAYM_DRAWWATERMARK 0x0465
#define WM_TODAYCUSTOM_CLEARCACHE 0x04F2
#define WM_TODAYCUSTOM_QUERYREFRESHCACHE 0x04F3

// --- Full-screen dialogs ---

#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002

typedef struct tagSHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
} SHINITDLGINFO;

// Gives a dialog the title bar's Done button (WM_COMMAND with IDOK) and lays it over
// the screen. Exported by aygshell.dll.
#ifdef __cplusplus
extern "C"
#endif
    BOOL WINAPI SHInitDialog(SHINITDLGINFO* info);
