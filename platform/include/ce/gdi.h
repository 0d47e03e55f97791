// Graphics: device contexts, bitmaps (32-bit DIB sections and 16-bit device
// bitmaps), brushes, blits, alpha blending and text.
#pragma once

#include "ce/types.h"

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up in memory; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Device contexts and objects.
CEAPI HDC WINAPI CreateCompatibleDC(HDC dc);
CEAPI BOOL WINAPI DeleteDC(HDC dc);
CEAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
CEAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
CEAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
CEAPI HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10
CEAPI DWORD WINAPI GetObjectType(HGDIOBJ object);

// Bitmaps. A DIB section's pixel memory belongs to the bitmap and is returned in
// *bits; only 32 bits per pixel with BI_RGB is offered.
CEAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD offset);
// Device bitmaps: 16 bits per pixel (5-6-5) with 1 plane, as the screen.
CEAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                  const void* bits);
CEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
