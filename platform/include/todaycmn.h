// What the Today screen and its items exchange.
#pragma once

#include "windows.h"

#define MAX_ITEMNAME 32

typedef enum _TODAYLISTITEMTYPE {
  tlitOwnerInfo = 0,
  tlitAppointments,
  tlitMail,
  tlitTasks,
  tlitCustom,
  tlitNil
} TODAYLISTITEMTYPE;

// One item of the Today screen, as the host keeps it.
typedef struct _TODAYLISTITEM {
  WCHAR szName[MAX_ITEMNAME];
  TODAYLISTITEMTYPE tlit;
  DWORD dwOrder;
  DWORD cyp;  // the item's height in pixels, stated by the item
  BOOL fEnabled;
  BOOL fOptions;
  DWORD grflags;
  WCHAR szDLLPath[MAX_PATH];
  HINSTANCE hinstDLL;
  HWND hwndCustom;
  BOOL fSizeOnDraw;
  BYTE* prgbCachedData;
  DWORD cbCachedData;
} TODAYLISTITEM, *PTODAYLISTITEM;

// Sent by an item to the host: draw the part of the wallpaper behind hwnd into hdc over rc.
typedef struct _TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
} TODAYDRAWWATERMARKINFO;

#define TODAYM_DRAWWATERMARK (WM_USER + 101)
#define WM_TODAYCUSTOM_CLEARCACHE (WM_USER + 242)
#define WM_TODAYCUSTOM_QUERYREFRESHCACHE (WM_USER + 243)

// Export ordinals of an item module.
#define TODAY_ORDINAL_INITIALIZE 240
#define TODAY_ORDINAL_OPTIONS 241
// The dialog resource of an item's options, which the host shows modally with the
// procedure of TODAY_ORDINAL_OPTIONS.
#define TODAY_OPTIONS_DIALOG_RESOURCE 500

typedef HWND(WINAPI* PFNCUSTOMINITIALIZEITEM)(TODAYLISTITEM* item, HWND parent);
typedef BOOL(CALLBACK* PFNCUSTOMOPTIONSDLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
