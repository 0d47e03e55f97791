// Faces that render logical fonts: DejaVu Sans through FreeType, found in
// $CE_FONT_DIR when it is set, else in Debian's DejaVu folder. Everything that
// touches FreeType runs under TextMutex(); a text call takes it once and keeps it
// while it lays out and draws, so faces and glyphs it is handed stay valid.
//
// Lock order: TextMutex(), then GdiMutex(), then ScreenMutex().
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace ce::gdi {

// The stock fonts' lfHeight: a character height of 12 and 11 pixels, which reads
// well on a 240-pixel-wide screen.
inline constexpr LONG kSystemFontHeight = -12;
inline constexpr LONG kGuiFontHeight = -11;
// lfHeight beyond this many pixels is drawn at this size.
inline constexpr LONG kMaxFontPixels = 1000;

LOGFONTW DefaultLogFont(LONG height);

std::mutex& TextMutex();

struct FaceMetrics {
  LONG height = 0;  // ascent + descent: the height of a line of text
  LONG ascent = 0;
  LONG descent = 0;
  LONG internalLeading = 0;
  LONG externalLeading = 0;
  LONG aveCharWidth = 0;
  LONG maxCharWidth = 0;
  LONG weight = FW_NORMAL;
  bool italic = false;
  LONG underlineOffset = 1;  // below the baseline, in pixels
  LONG underlineThickness = 1;
};

// A glyph's 8-bit coverage, placed relative to the pen on the baseline.
struct GlyphImage {
  int32_t advance = 0;  // 26.6 fixed point
  int left = 0;         // from the pen to the first column
  int top = 0;          // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;  // rows x width
};

class Face;

// The face for a logical font, or null with *error ERROR_FILE_NOT_FOUND when no
// font file can be found (said once on stderr per folder looked in). TextMutex()
// held; the face stays valid until the lock is given up.
Face* FaceForLocked(const LOGFONTW& font, DWORD* error);
const FaceMetrics& MetricsOf(const Face& face);
// The glyph of a code point; control characters are empty and take no room.
const GlyphImage& GlyphLocked(Face& face, char32_t codePoint);

// UTF-16 to code points; an unpaired surrogate becomes U+FFFD.
std::u32string DecodeUtf16(const WCHAR* text, size_t count);

}  // namespace ce::gdi
