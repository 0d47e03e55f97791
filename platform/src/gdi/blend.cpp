// AlphaBlend: a source with premultiplied alpha laid over the destination
// (AC_SRC_OVER), with per-pixel alpha (AC_SRC_ALPHA, 32-bit sources) and a
// constant alpha for the whole source. Sizes that differ are stretched by taking
// the nearest source pixel (the centre of each destination pixel mapped back).
#include <ceemu_display.h>

#include <atomic>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gdi/blend_memo.h"
#include "gdi/draw_target.h"
#include "gdi/raster.h"

using namespace ce;
using namespace ce::gdi;

namespace {

// The arithmetic, per channel in 8 bits, every division by 255 rounded to nearest
// (Div255):
//   constant alpha C: s' = s x C / 255 for the colour channels and for the
//   source alpha a (without AC_SRC_ALPHA the source alpha is taken as 255, so
//   a' = C); with C = 255 the source stays exactly as it is;
//   dest = min(255, s' + dest x (255 - a') / 255);
//   a 32-bit destination's fourth byte: a' + destAlpha x (255 - a') / 255.
// A 5-6-5 destination is expanded by bit replication first and reduced by
// rounding after (pixels.h). A fully transparent source pixel (a' = 0, colour 0)
// leaves the destination as it was.
inline uint8_t Over(unsigned source, unsigned dest, unsigned keep) {
  const unsigned v = source + Div255(dest * keep);
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

struct BlendSource {
  const Bitmap* bitmap;
  bool perPixelAlpha;
  unsigned constantAlpha;
};

void BlendPixel(const BlendSource& source, int32_t sx, int32_t sy, const Bitmap& dest, int32_t dx, int32_t dy) {
  Rgba s = ReadPixel(*source.bitmap, sx, sy);
  unsigned a = source.perPixelAlpha ? s.a : 255u;
  unsigned r = s.r, g = s.g, b = s.b;
  const unsigned c = source.constantAlpha;
  if (c != 255) {
    r = Div255(r * c);
    g = Div255(g * c);
    b = Div255(b * c);
    a = Div255(a * c);
  }
  const unsigned keep = 255u - a;
  if (dest.format == PixelFormat::Bgra32) {
    BYTE* p = dest.PictureRow(dy) + 4 * static_cast<ptrdiff_t>(dx);
    p[0] = Over(b, p[0], keep);
    p[1] = Over(g, p[1], keep);
    p[2] = Over(r, p[2], keep);
    p[3] = Over(a, p[3], keep);
    return;
  }
  const Rgba d = ReadPixel(dest, dx, dy);
  WritePixel(dest, dx, dy, Rgba{Over(r, d.r, keep), Over(g, d.g, keep), Over(b, d.b, keep), 0});
}

bool Overlap(const RECT& a, const RECT& b) { return !RectIsEmpty(IntersectRects(a, b)); }

std::atomic<bool> g_runs{true};

// The common case, a same-size blend of a 32-bit source with per-pixel alpha and
// no constant alpha (C = 255) onto a 32-bit or 5-6-5 destination, by runs: the
// rule above gives the destination unchanged for a source pixel of four zero
// bytes (s' = 0, keep = 255, Div255(d x 255) = d), and the source colour with
// alpha 255 for an opaque one (keep = 0); every other pixel takes the general
// rule. A row of a clock's buffer is mostly such runs.
bool RunsApply(const BlendSource& source, const Bitmap& dest, bool sameSize) {
  return sameSize && source.perPixelAlpha && source.constantAlpha == 255 &&
         source.bitmap->format == PixelFormat::Bgra32 &&
         (dest.format == PixelFormat::Bgra32 || dest.format == PixelFormat::Rgb565) &&
         g_runs.load(std::memory_order_relaxed);
}

inline uint32_t Load32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline uint64_t Load64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// A 5-6-5 word as Store16 stores it (little-endian), in one store where the host
// is little-endian too.
inline void StoreNative16(BYTE* p, uint16_t v) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(p, &v, sizeof(v));
  else
    Store16(p, v);
}

// Each 8-bit channel's share of a 5-6-5 word, PackRgb565 taken apart: one look-up
// per channel instead of a rounding division.
struct Pack565Tables {
  uint16_t red[256], green[256], blue[256];
  constexpr Pack565Tables() : red{}, green{}, blue{} {
    for (unsigned v = 0; v < 256; ++v) {
      red[v] = static_cast<uint16_t>(Reduce5(v) << 11);
      green[v] = static_cast<uint16_t>(Reduce6(v) << 5);
      blue[v] = static_cast<uint16_t>(Reduce5(v));
    }
  }
};
constexpr Pack565Tables kPack565;

// The first pixel at or after i, below count, whose four bytes are not all zero.
inline int32_t SkipTransparent(const BYTE* from, int32_t i, int32_t count) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto at = [&](int32_t n) { return reinterpret_cast<const __m128i*>(from + 4 * static_cast<ptrdiff_t>(n)); };
  // Thirty-two at a time while all are clear (a clock's seconds buffer is mostly
  // clear rows), then sixteen, then four; the pixel where four stop being clear is
  // found from the comparison's mask.
  while (i + 32 <= count) {
    const __m128i* p = at(i);
    const __m128i low = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    const __m128i high = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p + 4), _mm_loadu_si128(p + 5)),
                                      _mm_or_si128(_mm_loadu_si128(p + 6), _mm_loadu_si128(p + 7)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(low, high), zero)) != 0xFFFF) break;
    i += 32;
  }
  while (i + 16 <= count) {
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at(i)), _mm_loadu_si128(at(i) + 1)),
                                     _mm_or_si128(_mm_loadu_si128(at(i) + 2), _mm_loadu_si128(at(i) + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF) break;
    i += 16;
  }
  while (i + 4 <= count) {
    const unsigned clear = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at(i)), zero)));
    if (clear != 0xFFFF) return i + std::countr_one(clear) / 4;
    i += 4;
  }
#endif
  while (i < count && Load32(from + 4 * static_cast<ptrdiff_t>(i)) == 0) ++i;
  return i;
}

#if defined(__SSE2__)
// Eight 8-bit channel values (in 16-bit lanes) reduced to `bits` bits as Reduce5
// and Reduce6 do: (v x (2^bits - 1) + 127) / 255, the division as a multiply by
// 0x8081 and a shift of 23, exact for every v of 0-255 at 5 and 6 bits
// (blend_test checks every value against the general rule).
inline __m128i Reduce8(__m128i v, int bits) {
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(static_cast<short>((1 << bits) - 1))),
                                  _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// The byte at `shift` of each of eight 32-bit pixels, in 16-bit lanes.
inline __m128i Channel8(__m128i low, __m128i high, int shift) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byte),
                         _mm_and_si128(_mm_srli_epi32(high, shift), byte));
}
#endif

// An opaque run from pixel i on, written to the 5-6-5 row `to` (already at the
// destination's first column): the source colour packed as PackRgb565 packs it.
// Returns the first pixel after the run (or count).
inline int32_t PackOpaqueRun565(const BYTE* from, BYTE* to, int32_t i, int32_t count) {
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    while (i + 8 <= count) {
      const __m128i* at = reinterpret_cast<const __m128i*>(from + 4 * static_cast<ptrdiff_t>(i));
      const __m128i low = _mm_loadu_si128(at), high = _mm_loadu_si128(at + 1);
      const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(low, high), alpha), alpha);
      if (_mm_movemask_epi8(opaque) != 0xFFFF) break;  // the run ends among these eight
      const __m128i red = Reduce8(Channel8(low, high, 16), 5);
      const __m128i green = Reduce8(Channel8(low, high, 8), 6);
      const __m128i blue = Reduce8(Channel8(low, high, 0), 5);
      const __m128i packed = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * static_cast<ptrdiff_t>(i)), packed);
      i += 8;
    }
  }
#endif
  while (i < count && from[4 * static_cast<ptrdiff_t>(i) + 3] == 255) {
    const BYTE* p = from + 4 * static_cast<ptrdiff_t>(i);
    StoreNative16(to + 2 * static_cast<ptrdiff_t>(i),
                  static_cast<uint16_t>(kPack565.red[p[2]] | kPack565.green[p[1]] | kPack565.blue[p[0]]));
    ++i;
  }
  return i;
}

#if defined(__SSE2__)
// x / 255 rounded to nearest (Div255) in each 16-bit lane, for x <= 255 x 255:
// (x + 127) / 255 as a multiply by 0x8081 and a shift of 23, exact for every
// 16-bit value.
inline __m128i Div255x8(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(127)), _mm_set1_epi16(static_cast<short>(0x8081))),
                        7);
}

// Over for eight channel values in 16-bit lanes.
inline __m128i Over8(__m128i source, __m128i dest, __m128i keep) {
  return _mm_min_epi16(_mm_add_epi16(source, Div255x8(_mm_mullo_epi16(dest, keep))), _mm_set1_epi16(255));
}

// A 5- or 6-bit channel in 16-bit lanes widened to 8 bits by bit replication, as
// Expand5 and Expand6 do.
inline __m128i Expand8(__m128i v, int bits) {
  return _mm_or_si128(_mm_slli_epi16(v, 8 - bits), _mm_srli_epi16(v, 2 * bits - 8));
}

// Eight pixels from `from` over the eight 5-6-5 pixels at `to` by the rule above
// with C = 255, every pixel whatever its kind: the 5-6-5 pixel expanded, blended
// and reduced as BlendPixel does it (a clear source pixel gives the destination
// back unchanged, an opaque one its own colour).
inline void BlendEight565(const BYTE* from, BYTE* to) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), Channel8(low, high, 24));
  const __m128i red = Expand8(_mm_srli_epi16(d, 11), 5);
  const __m128i green = Expand8(_mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(0x3F)), 6);
  const __m128i blue = Expand8(_mm_and_si128(d, _mm_set1_epi16(0x1F)), 5);
  const __m128i r = Reduce8(Over8(Channel8(low, high, 16), red, keep), 5);
  const __m128i g = Reduce8(Over8(Channel8(low, high, 8), green, keep), 6);
  const __m128i b = Reduce8(Over8(Channel8(low, high, 0), blue, keep), 5);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b));
}
#endif

// A pixel that is neither: the rule above with C = 255 (s' = s, a' = the source's
// alpha), as BlendPixel works it, without its questions about formats.
inline void BlendPartial(const BYTE* s, bool dest32, BYTE* row, int32_t x) {
  const unsigned keep = 255u - s[3];
  if (dest32) {
    BYTE* p = row + 4 * static_cast<ptrdiff_t>(x);
    p[0] = Over(s[0], p[0], keep);
    p[1] = Over(s[1], p[1], keep);
    p[2] = Over(s[2], p[2], keep);
    p[3] = Over(s[3], p[3], keep);
    return;
  }
  BYTE* p = row + 2 * static_cast<ptrdiff_t>(x);
  const Rgba d = UnpackRgb565(Load16(p));
  StoreNative16(p, static_cast<uint16_t>(kPack565.red[Over(s[2], d.r, keep)] | kPack565.green[Over(s[1], d.g, keep)] |
                                         kPack565.blue[Over(s[0], d.b, keep)]));
}

// Destination pixels [x, end) of row y from source row sy, source column sx for x.
void BlendRowByRuns(const BlendSource& source, int32_t sx, int32_t sy, const Bitmap& dest, int32_t x, int32_t end,
                    int32_t y) {
  const BYTE* from = source.bitmap->PictureRow(sy) + 4 * static_cast<ptrdiff_t>(sx);
  BYTE* to = dest.PictureRow(y);
  const bool dest32 = dest.format == PixelFormat::Bgra32;
  int32_t i = 0;
  const int32_t count = end - x;
  while (i < count) {
    i = SkipTransparent(from, i, count);  // a transparent run: nothing to do
    if (i >= count) break;
    if (from[4 * static_cast<ptrdiff_t>(i) + 3] == 255) {  // an opaque run: the source as it is
      if (dest32) {
        int32_t j = i + 1;
        while (j < count && from[4 * static_cast<ptrdiff_t>(j) + 3] == 255) ++j;
        std::memcpy(to + 4 * static_cast<ptrdiff_t>(x + i), from + 4 * static_cast<ptrdiff_t>(i),
                    4 * static_cast<size_t>(j - i));
        i = j;
        continue;
      }
      i = PackOpaqueRun565(from, to + 2 * static_cast<ptrdiff_t>(x), i, count);
      continue;
    }
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
      // A partly transparent pixel rarely comes alone (a hand's edge): the eight
      // from here on together, whatever their kinds.
      if (!dest32 && i + 8 <= count) {
        BlendEight565(from + 4 * static_cast<ptrdiff_t>(i), to + 2 * static_cast<ptrdiff_t>(x + i));
        i += 8;
        continue;
      }
    }
#endif
    BlendPartial(from + 4 * static_cast<ptrdiff_t>(i), dest32, to, x + i);
    ++i;
  }
}

// Every row of a same-size area by runs; the context is the BlendSource.
void BlendAreaByRuns(const BlendArea& area, const void* context) {
  const auto& source = *static_cast<const BlendSource*>(context);
  for (int32_t n = 0; n < area.area.bottom - area.area.top; ++n)
    BlendRowByRuns(source, area.sourceX, area.sourceY + n, *area.dest, area.area.left, area.area.right,
                   area.area.top + n);
}

}  // namespace

BOOL AlphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, BLENDFUNCTION blend) {
  DrawTarget to;
  DrawTarget from;
  DWORD error = 0;
  if (!ResolveDrawTarget(dest, &to, &error) || !ResolveDrawTarget(src, &from, &error)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only source-over exists; mirroring (negative sizes) is not offered.
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
      (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA) || destWidth < 0 || destHeight < 0 ||
      srcWidth < 0 || srcHeight < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  PixelAccess access(&to, &from);
  if (!to.bitmap || !from.bitmap) return TRUE;  // a window with no geometry shows nothing
  const Bitmap& source = *from.bitmap;
  // The source rectangle must lie within the source bitmap.
  const int64_t left = static_cast<int64_t>(srcX) + from.origin.x;
  const int64_t top = static_cast<int64_t>(srcY) + from.origin.y;
  if (left < 0 || top < 0 || left + srcWidth > source.width || top + srcHeight > source.height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Per-pixel alpha needs a source that has alpha.
  if (blend.AlphaFormat == AC_SRC_ALPHA && source.format != PixelFormat::Bgra32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT destRect = to.ToBitmap(OffsetRectBy(RECT{0, 0, destWidth, destHeight}, destX, destY));
  const RECT srcRect = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + srcWidth),
                        static_cast<LONG>(top + srcHeight)};
  // Within one bitmap the rectangles must not overlap: the blend would read what
  // it has just written.
  if (from.bitmap == to.bitmap && Overlap(destRect, srcRect)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;

  const BlendSource blendSource = {&source, blend.AlphaFormat == AC_SRC_ALPHA, blend.SourceConstantAlpha};
  const bool sameSize = destWidth == srcWidth && destHeight == srcHeight;
  if (RunsApply(blendSource, *to.bitmap, sameSize)) {
    for (const RECT& clip : to.clip) {
      const RECT r = IntersectRects(destRect, clip);
      if (RectIsEmpty(r)) continue;
      const BlendArea area = {&source, static_cast<int32_t>(left + (r.left - destRect.left)),
                              static_cast<int32_t>(top + (r.top - destRect.top)), to.bitmap.get(), r};
      BlendRemembered(area, BlendAreaByRuns, &blendSource);
    }
    return TRUE;
  }
  for (const RECT& clip : to.clip) {
    const RECT r = IntersectRects(destRect, clip);
    for (LONG y = r.top; y < r.bottom; ++y) {
      const int64_t v = y - static_cast<int64_t>(destRect.top);
      const int64_t sy = top + (sameSize ? v : (2 * v + 1) * srcHeight / (2 * static_cast<int64_t>(destHeight)));
      for (LONG x = r.left; x < r.right; ++x) {
        const int64_t u = x - static_cast<int64_t>(destRect.left);
        const int64_t sx = left + (sameSize ? u : (2 * u + 1) * srcWidth / (2 * static_cast<int64_t>(destWidth)));
        BlendPixel(blendSource, static_cast<int32_t>(sx), static_cast<int32_t>(sy), *to.bitmap, x, y);
      }
    }
  }
  return TRUE;
}

void CeSetAlphaBlendRuns(BOOL enable) { g_runs.store(enable != FALSE, std::memory_order_relaxed); }
