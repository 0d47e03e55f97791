// The shell's helpers for applications: full-screen dialogs with a Done button.
#pragma once

#include "windows.h"

#define SHIDIM_FLAGS 0x0001

#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020

typedef struct tagSHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
} SHINITDLGINFO, *PSHINITDLGINFO;

// Done button: the dialog's title bar gets a button that sends WM_COMMAND with IDOK.
// Size: the dialog is laid out over the screen, below the title bar.
CEAPI BOOL WINAPI SHInitDialog(PSHINITDLGINFO info);
