// The item's one global state record and its error.
#pragma once

#include <windows.h>

#include <atomic>

#include "clockfile/clock_format.h"
#include "render/surface.h"
#include "settings/settings.h"

// Error codes; each is also the colour (0x00BBGGRR) of the error panel.
enum ItemErrorCode : COLORREF {
  kErrorNone = 0,
  kErrorSettingsOrOpen = 0x0000FF,  // red: settings unreadable, or the clock file cannot be opened
  kErrorBadMagic = 0xFF00FF,        // magenta: shorter than 4 bytes, or not "VCLK"
  kErrorBadFormat = 0x007FFF,       // orange: the format byte is missing or not 0xFE
  kErrorReadFailure = 0x00FFFF,     // yellow: header, layer table or an image record unreadable
  kErrorNoBuffer = 0x00FF00,        // green: a layer buffer has no bitmap
};

// The colour an error code names, as people call it ("red" ...); "none" for 0.
// For those who describe an ItemError in words; the item itself paints the colour.
inline const char* ItemErrorColourName(DWORD code) {
  switch (code) {
    case kErrorNone: return "none";
    case kErrorSettingsOrOpen: return "red";
    case kErrorBadMagic: return "magenta";
    case kErrorBadFormat: return "orange";
    case kErrorReadFailure: return "yellow";
    case kErrorNoBuffer: return "green";
  }
  return "unknown";
}

struct ItemError {
  DWORD code;         // 0 when all is well
  LONG detail;        // the registry stage or the ReadFailure number; kept where not written
  DWORD systemError;  // the platform's error number at the time
};

// A memory device context with the 16-bit bitmap selected into it for its whole life.
struct BackBuffer {
  HDC dc;
  HBITMAP bitmap;
};

// Threads: the host's user-interface thread and the tick thread share this record.
//  - baseBuffer, secondsBuffer and the blend-and-clear of composeDirty are guarded by
//    renderLock.
//  - composeDirty, refreshPending and stopRequested are single words read and written
//    whole. refreshPending is cleared with release order and read with acquire order,
//    so a tick thread that sees it clear also sees everything the load wrote before
//    the host's height query (error, secondsStart, lastRenderTime, the layer table).
//  - backBuffer belongs to the user-interface thread alone.
struct ItemState {
  HINSTANCE moduleInstance;
  WCHAR moduleFolder[MAX_PATH];  // the module's folder with its trailing backslash
  Settings settings;
  ItemError error;

  SHORT clockWidth;
  SHORT clockHeight;
  BYTE layerCount;
  ClockLayer layers[kMaxLayers];
  INT secondsStart;  // first layer of the seconds pass; 0 when there is none

  DibSurface baseBuffer;
  DibSurface secondsBuffer;
  BackBuffer backBuffer;

  SYSTEMTIME lastRenderTime;
  LONG lastClientWidth;
  LONG lastWindowTop;
  std::atomic<LONG> composeDirty;
  std::atomic<LONG> refreshPending;

  HANDLE tickThread;
  std::atomic<LONG> stopRequested;
  HANDLE renderLock;
};

// Zero when the module is loaded.
extern ItemState g_item;
