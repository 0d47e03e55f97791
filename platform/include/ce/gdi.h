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

// GetDeviceCaps: what the device screen is (every DC draws for it).
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
CEAPI int WINAPI GetDeviceCaps(HDC dc, int index);

// Bitmaps. A DIB section's pixel memory belongs to the bitmap and is returned in
// *bits; only 32 bits per pixel with BI_RGB is offered.
CEAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD offset);
// Device bitmaps: 16 bits per pixel (5-6-5) with 1 plane, as the screen.
CEAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                  const void* bits);
CEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);

// Blits. Raster operation SRCCOPY only.
#define SRCCOPY 0x00CC0020u
CEAPI BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                         DWORD rop);

// Per-pixel alpha blending of a premultiplied 32-bit source.
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;
CEAPI BOOL WINAPI AlphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC src,
                             int srcX, int srcY, int srcWidth, int srcHeight, BLENDFUNCTION blend);

// Brushes, fills and stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
CEAPI HGDIOBJ WINAPI GetStockObject(int object);
CEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
// What GetObjectW tells of brushes and pens.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
#define PS_SOLID 0
#define PS_NULL 5
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;
CEAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
CEAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y);
CEAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);

// Text.
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFFu
CEAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
CEAPI COLORREF WINAPI GetTextColor(HDC dc);
CEAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
CEAPI int WINAPI SetBkMode(HDC dc, int mode);
CEAPI int WINAPI GetBkMode(HDC dc);

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
// Draws text in the DC's font: lines break at "\n" ("\r\n" counts once) and, with
// DT_WORDBREAK, between words where a line would pass the rectangle's right edge.
CEAPI int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
CEAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;
CEAPI BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
CEAPI BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
