// Text: DrawTextW, GetTextExtentPoint32W and GetTextMetricsW, in the DC's font.
//
// Layout of DrawTextW:
//  - "&x" draws x underlined and "&&" draws "&", unless DT_NOPREFIX.
//  - Lines end at "\r\n", "\n" or "\r" (each one break), unless DT_SINGLELINE; a
//    break at the very end starts no further line.
//  - DT_WORDBREAK: a line is broken before the word that would pass the
//    rectangle's right edge; the spaces at a break are dropped; a word too long
//    for a line on its own is broken after the last character that fits (at
//    least one character per line).
//  - DT_END_ELLIPSIS: a line still too wide ends in "..." within the width.
//  - DT_EXPANDTABS: tab stops every 8 average character widths; other control
//    characters take no room and draw nothing.
//  - Lines are the font's height (ascent + descent) apart. DT_VCENTER and
//    DT_BOTTOM place a DT_SINGLELINE line; without DT_SINGLELINE they do nothing.
// Glyphs are blended in the text colour by their coverage c (0-255), per channel
// in 8 bits: out = (dest x (255 - c) + text x c) / 255 rounded to nearest (a 5-6-5
// destination is expanded and reduced as in pixels.h; a monochrome one takes the
// text colour where c >= 128). In OPAQUE mode each line's box (its width by the
// line height) is first filled with the background colour.
#include <algorithm>

#include "gdi/drawing_objects.h"
#include "gdi/font.h"
#include "gdi/raster.h"
#include "gdi/text_log.h"

using namespace ce;
using namespace ce::gdi;

namespace {

constexpr int kTabColumns = 8;

struct DcTextState {
  LOGFONTW font = {};
  Rgba textColor;
  Rgba bkColor;
  bool opaque = true;
};

// The DC's font and colours, read under one lock.
DcTextState TextStateOf(DeviceContext& dc) {
  DcTextState state;
  std::shared_ptr<Font> font;
  {
    std::lock_guard<std::mutex> lock(GdiMutex());
    font = std::static_pointer_cast<Font>(dc.In(SelectionSlot::Font).object);
    state.textColor = FromColorRef(dc.textColor);
    state.bkColor = FromColorRef(dc.bkColor);
    state.opaque = dc.bkMode == OPAQUE;
  }
  if (!font) font = SystemFont();
  state.font = font->logFont;
  return state;
}

// One character of laid-out text.
struct Char {
  char32_t code = 0;
  bool underlined = false;
};
using Chars = std::vector<Char>;

struct Line {
  Chars chars;
  LONG width = 0;  // pixels, trailing spaces left out
};

class Layout {
 public:
  Layout(Face& face, UINT format) : face_(face), format_(format), metrics_(MetricsOf(face)) {}

  // The advance (26.6) of a character whose pen is at `pen` (26.6) from the line's start.
  int32_t Advance(char32_t code, int32_t pen) {
    if (code == U'\t' && (format_ & DT_EXPANDTABS)) {
      const int32_t stop = std::max<int32_t>(1, metrics_.aveCharWidth * kTabColumns) * 64;
      return (pen / stop + 1) * stop - pen;
    }
    return GlyphLocked(face_, code).advance;
  }

  LONG Width(const Chars& chars, size_t begin, size_t end) {
    // Trailing spaces take no room at the end of a line.
    while (end > begin && chars[end - 1].code == U' ') --end;
    int32_t pen = 0;
    for (size_t i = begin; i < end; ++i) pen += Advance(chars[i].code, pen);
    return (pen + 32) >> 6;
  }

  std::vector<Line> Lines(const Chars& text, LONG maxWidth) {
    std::vector<Line> lines;
    size_t start = 0;
    const bool single = format_ & DT_SINGLELINE;
    while (start < text.size()) {
      size_t end = start;
      if (single) {
        end = text.size();
      } else {
        while (end < text.size() && text[end].code != U'\n' && text[end].code != U'\r') ++end;
      }
      Paragraph(text, start, end, maxWidth, &lines);
      start = end;
      if (start < text.size()) {
        // "\r\n" is one break.
        if (text[start].code == U'\r' && start + 1 < text.size() && text[start + 1].code == U'\n') ++start;
        ++start;
      }
    }
    return lines;
  }

 private:
  void Emit(const Chars& text, size_t begin, size_t end, LONG maxWidth, std::vector<Line>* lines) {
    Line line;
    line.chars.assign(text.begin() + static_cast<ptrdiff_t>(begin), text.begin() + static_cast<ptrdiff_t>(end));
    line.width = Width(line.chars, 0, line.chars.size());
    if ((format_ & DT_END_ELLIPSIS) && line.width > maxWidth) Ellipsize(&line, maxWidth);
    lines->push_back(std::move(line));
  }

  void Ellipsize(Line* line, LONG maxWidth) {
    const Chars dots(3, Char{U'.', false});
    const LONG dotsWidth = Width(dots, 0, dots.size());
    while (!line->chars.empty() && Width(line->chars, 0, line->chars.size()) + dotsWidth > maxWidth)
      line->chars.pop_back();
    line->chars.insert(line->chars.end(), dots.begin(), dots.end());
    line->width = Width(line->chars, 0, line->chars.size());
  }

  void Paragraph(const Chars& text, size_t begin, size_t end, LONG maxWidth, std::vector<Line>* lines) {
    if (!(format_ & DT_WORDBREAK) || (format_ & DT_SINGLELINE) || begin == end) {
      Emit(text, begin, end, maxWidth, lines);
      return;
    }
    const int64_t limit = static_cast<int64_t>(maxWidth) * 64;
    size_t pos = begin;
    while (pos < end) {
      const size_t lineStart = pos;
      size_t lastSpace = end;  // the last space after some text on this line
      int64_t pen = 0;
      size_t i = pos;
      for (; i < end; ++i) {
        const char32_t code = text[i].code;
        const int32_t advance = Advance(code, static_cast<int32_t>(pen));
        // Past the edge once rounded to whole pixels. A space may hang past it: it
        // is dropped at the break.
        if (code != U' ' && pen + advance > limit + 31 && i > lineStart) break;
        if (code == U' ' && i > lineStart && text[i - 1].code != U' ') lastSpace = i;
        pen += advance;
      }
      size_t lineEnd;
      if (i == end) {
        lineEnd = end;
        pos = end;
      } else if (lastSpace != end) {
        lineEnd = lastSpace;  // before the word that does not fit
        pos = lastSpace;
      } else {
        lineEnd = i;  // one word wider than the line: broken where it must be
        pos = i;
      }
      Emit(text, lineStart, lineEnd, maxWidth, lines);
      while (pos < end && text[pos].code == U' ') ++pos;
    }
  }

  Face& face_;
  UINT format_;
  const FaceMetrics& metrics_;
};

Chars Prepare(const std::u32string& codes, UINT format) {
  Chars chars;
  chars.reserve(codes.size());
  const bool prefixes = !(format & DT_NOPREFIX);
  for (size_t i = 0; i < codes.size(); ++i) {
    if (prefixes && codes[i] == U'&') {
      if (i + 1 >= codes.size()) break;  // a lone "&" at the end shows nothing
      ++i;
      chars.push_back(Char{codes[i], codes[i] != U'&'});
      continue;
    }
    chars.push_back(Char{codes[i], false});
  }
  return chars;
}

void BlendCoverage(const DrawTarget& target, LONG x, LONG y, uint8_t c, const Rgba& color) {
  for (const RECT& clip : target.clip) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
    const Bitmap& bitmap = *target.bitmap;
    if (bitmap.format == PixelFormat::Mono1) {
      if (c >= 128) WritePixel(bitmap, x, y, color);
      return;
    }
    const Rgba d = ReadPixel(bitmap, x, y);
    const unsigned keep = 255u - c;
    const Rgba out = {static_cast<uint8_t>(Div255(d.r * keep + color.r * c)),
                      static_cast<uint8_t>(Div255(d.g * keep + color.g * c)),
                      static_cast<uint8_t>(Div255(d.b * keep + color.b * c)), 0};
    WritePixel(bitmap, x, y, out);
    return;  // clip rectangles do not overlap
  }
}

void DrawGlyph(const DrawTarget& target, const GlyphImage& glyph, LONG penX, LONG baseline, const Rgba& color) {
  for (int row = 0; row < glyph.rows; ++row) {
    const LONG y = baseline - glyph.top + row;
    for (int col = 0; col < glyph.width; ++col) {
      const uint8_t c = glyph.coverage[static_cast<size_t>(row) * glyph.width + col];
      if (c != 0) BlendCoverage(target, penX + glyph.left + col, y, c, color);
    }
  }
}

bool TextArguments(const WCHAR* text, int count, size_t* length) {
  if (count == -1) {
    if (text == nullptr) return false;
    size_t n = 0;
    while (text[n] != 0) ++n;
    *length = n;
    return true;
  }
  if (count < 0 || (count > 0 && text == nullptr)) return false;
  *length = static_cast<size_t>(count);
  return true;
}

}  // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  DrawTarget target;
  DWORD error = 0;
  if (!ResolveDrawTarget(dc, &target, &error)) {
    SetLastError(error);
    return 0;
  }
  size_t length = 0;
  if (rect == nullptr || !TextArguments(text, count, &length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool measureOnly = format & DT_CALCRECT;
  if (!measureOnly) LogDrawnText(text, length);
  const DcTextState state = TextStateOf(*target.dc);

  std::lock_guard<std::mutex> textLock(TextMutex());
  Face* face = FaceForLocked(state.font, &error);
  if (!face) {
    SetLastError(error);
    return 0;
  }
  const FaceMetrics& metrics = MetricsOf(*face);
  Layout layout(*face, format);
  const RECT box = *rect;
  const LONG boxWidth = std::max<LONG>(0, box.right - box.left);
  const std::vector<Line> lines = layout.Lines(Prepare(DecodeUtf16(text, length), format), boxWidth);
  const LONG lineHeight = metrics.height;
  const LONG height = static_cast<LONG>(lines.size()) * lineHeight;

  if (measureOnly) {
    LONG widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }

  LONG top = box.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM)
      top = box.bottom - height;
    else if (format & DT_VCENTER)
      top = box.top + (box.bottom - box.top - height) / 2;
  }

  if (!(format & DT_NOCLIP)) {
    const RECT limit = target.ToBitmap(box);
    std::vector<RECT> clipped;
    for (const RECT& r : target.clip) {
      const RECT inside = IntersectRects(r, limit);
      if (!RectIsEmpty(inside)) clipped.push_back(inside);
    }
    target.clip = std::move(clipped);
  }

  PixelAccess access(&target);
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    LONG left = box.left;
    if (format & DT_CENTER)
      left = box.left + (boxWidth - line.width) / 2;
    else if (format & DT_RIGHT)
      left = box.right - line.width;
    const LONG lineTop = top + static_cast<LONG>(n) * lineHeight;
    const LONG x0 = left + target.origin.x;
    const LONG y0 = lineTop + target.origin.y;
    if (state.opaque)
      FillArea(target, RECT{x0, y0, x0 + line.width, y0 + lineHeight}, state.bkColor);
    const LONG baseline = y0 + metrics.ascent;
    int32_t pen = 0;
    for (const Char& ch : line.chars) {
      const int32_t advance = layout.Advance(ch.code, pen);
      const LONG penX = x0 + ((pen + 32) >> 6);
      if (ch.code != U'\t') DrawGlyph(target, GlyphLocked(*face, ch.code), penX, baseline, state.textColor);
      if (ch.underlined) {
        const LONG endX = x0 + ((pen + advance + 32) >> 6);
        const LONG y = baseline + metrics.underlineOffset;
        for (LONG x = penX; x < endX; ++x)
          for (LONG t = 0; t < metrics.underlineThickness; ++t) BlendCoverage(target, x, y + t, 255, state.textColor);
      }
      pen += advance;
    }
  }
  // With DT_VCENTER or DT_BOTTOM the answer is where the text ends below the top.
  return (top - box.top) + height;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  if (!context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (size == nullptr || count < 0 || (count > 0 && text == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DcTextState state = TextStateOf(*context);
  std::lock_guard<std::mutex> textLock(TextMutex());
  DWORD error = 0;
  Face* face = FaceForLocked(state.font, &error);
  if (!face) {
    SetLastError(error);
    return FALSE;
  }
  // Measured as one line as it stands: no prefixes, breaks or tabs are read.
  const std::u32string codes = DecodeUtf16(text, static_cast<size_t>(count));
  int64_t pen = 0;
  for (char32_t code : codes) pen += GlyphLocked(*face, code).advance;
  size->cx = static_cast<LONG>((pen + 32) >> 6);
  size->cy = MetricsOf(*face).height;
  return TRUE;
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  if (!context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (metrics == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DcTextState state = TextStateOf(*context);
  std::lock_guard<std::mutex> textLock(TextMutex());
  DWORD error = 0;
  Face* face = FaceForLocked(state.font, &error);
  if (!face) {
    SetLastError(error);
    return FALSE;
  }
  const FaceMetrics& m = MetricsOf(*face);
  TEXTMETRICW tm = {};
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internalLeading;
  tm.tmExternalLeading = m.externalLeading;
  tm.tmAveCharWidth = m.aveCharWidth;
  tm.tmMaxCharWidth = m.maxCharWidth;
  tm.tmWeight = m.weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = u' ';
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0xFFFD;
  tm.tmBreakChar = u' ';
  tm.tmItalic = m.italic ? 1 : 0;
  tm.tmUnderlined = state.font.lfUnderline ? 1 : 0;
  tm.tmStruckOut = state.font.lfStrikeOut ? 1 : 0;
  // Variable pitch (the bit's name says the opposite), outline, TrueType, sans serif.
  tm.tmPitchAndFamily = 0x01 | 0x02 | 0x04 | 0x20;
  tm.tmCharSet = 0;
  *metrics = tm;
  return TRUE;
}
