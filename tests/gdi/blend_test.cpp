// AlphaBlend: source-over with premultiplied 32-bit sources, per-pixel and
// constant alpha, onto 32-bit and 5-6-5 destinations, with its rounding, its
// clipping and its checks.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>

#include "gdi/fake_geometry.h"
#include "gdi/gdi_test_util.h"
#include "gdi/surfaces.h"

#include <vector>

using namespace gditest;

namespace {

BLENDFUNCTION Blend(BYTE constantAlpha = 255, BYTE alphaFormat = AC_SRC_ALPHA) {
  return BLENDFUNCTION{AC_SRC_OVER, 0, constantAlpha, alphaFormat};
}

// dest = src' + dest x (255 - a') / 255 per channel, rounded to nearest, where
// src' and a' are the source scaled by the constant alpha; at most 255.
TEST(AlphaBlend, RoundingOnto32BitDestinations) {
  const struct {
    const char* what;
    uint32_t source, dest;
    BYTE constantAlpha, alphaFormat;
    uint32_t expected;
  } cases[] = {
      {"opaque", 0xFF0A141E, 0xFFC86432, 255, AC_SRC_ALPHA, 0xFF0A141E},
      {"transparent", 0x00000000, 0x80C86432, 255, AC_SRC_ALPHA, 0x80C86432},
      {"half alpha", 0x80400080, 0xFFC86432, 255, AC_SRC_ALPHA, 0xFFA43299},
      {"half alpha onto nothing", 0x80400080, 0x00000000, 255, AC_SRC_ALPHA, 0x80400080},
      {"alpha 1 onto white", 0x01010000, 0xFFFFFFFF, 255, AC_SRC_ALPHA, 0xFFFFFEFE},
      {"colour above its alpha saturates", 0x10FF0000, 0xFFFF0000, 255, AC_SRC_ALPHA, 0xFFFF0000},
      {"constant alpha 128 with per-pixel alpha", 0xFFFFFFFF, 0x00000000, 128, AC_SRC_ALPHA, 0x80808080},
      {"constant alpha 64 alone", 0x00C86400, 0xFF0000FF, 64, 0, 0xFF3219BF},
      {"constant alpha 0", 0xFFFFFFFF, 0xFF123456, 0, AC_SRC_ALPHA, 0xFF123456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface source(Format::Dib32BottomUp, 1, 1);
    Surface dest(Format::Dib32TopDown, 1, 1);
    source.SetArgb(0, 0, c.source);
    dest.SetArgb(0, 0, c.dest);
    SetLastError(kSentinelError);
    ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, Blend(c.constantAlpha, c.alphaFormat)));
    EXPECT_EQ(dest.Argb(0, 0), c.expected) << std::hex << dest.Argb(0, 0);
    EXPECT_EQ(GetLastError(), kSentinelError);
  }
}

// Onto 5-6-5 the destination is expanded by bit replication, blended in 8 bits
// and rounded back to 5-6-5 (GetPixel shows the stored value expanded again).
TEST(AlphaBlend, RoundingOnto565Destinations) {
  const struct {
    const char* what;
    uint32_t source;
    COLORREF dest;
    BYTE constantAlpha;
    COLORREF expected;
  } cases[] = {
      {"opaque", 0xFF0A141E, RGB(0, 0, 0), 255, RGB(8, 20, 33)},
      {"transparent", 0x00000000, RGB(255, 255, 255), 255, RGB(255, 255, 255)},
      {"half black onto white", 0x80000000, RGB(255, 255, 255), 255, RGB(123, 125, 123)},
      {"half colour onto white", 0x80400080, RGB(255, 255, 255), 255, RGB(189, 125, 255)},
      {"half colour onto colour", 0x80400080, RGB(100, 150, 200), 255, RGB(115, 77, 231)},
      {"constant alpha 128", 0xFFFFFFFF, RGB(0, 0, 0), 128, RGB(132, 130, 132)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface source(Format::Dib32BottomUp, 1, 1);
    Surface dest(Format::Rgb565, 1, 1);
    source.SetArgb(0, 0, c.source);
    SetPixel(dest.dc(), 0, 0, c.dest);
    ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, Blend(c.constantAlpha)));
    EXPECT_EQ(dest.Pixel(0, 0), c.expected) << std::hex << dest.Pixel(0, 0);
  }
}

// Only the part of the destination rectangle inside the destination is blended,
// each pixel from its own source column: a clock wider than its window at a
// negative x shows its middle.
TEST(AlphaBlend, ClipsToTheDestination) {
  const struct {
    const char* what;
    int x;
  } cases[] = {{"negative x", -3}, {"past the right edge", 7}, {"inside", 2}, {"wholly left", -6}, {"wholly right", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface source(Format::Dib32BottomUp, 6, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) source.SetArgb(x, y, 0xFF000000u | (static_cast<uint32_t>(x * 40 + 8) << 16));
    Surface dest(Format::Rgb565, 10, 2);
    dest.Fill(RGB(0, 0, 255));
    ASSERT_TRUE(AlphaBlend(dest.dc(), c.x, 0, 6, 2, source.dc(), 0, 0, 6, 2, Blend()));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 10; ++x) {
        // Source reds 8, 48, ... 208 as 5-6-5 stores them.
        static const BYTE kStoredRed[6] = {8, 49, 90, 132, 165, 206};
        const int column = x - c.x;
        const COLORREF expected = column >= 0 && column < 6 ? RGB(kStoredRed[column], 0, 0) : RGB(0, 0, 255);
        ASSERT_EQ(dest.Pixel(x, y), expected) << "at " << x << "," << y;
      }
  }
}

// The source rectangle must lie within the source bitmap: FALSE with
// ERROR_INVALID_PARAMETER, and nothing is drawn.
TEST(AlphaBlend, RefusesASourceRectangleOutsideTheSource) {
  const struct {
    const char* what;
    int srcX, srcY, srcW, srcH;
  } cases[] = {{"left of it", -1, 0, 4, 4},     {"above it", 0, -1, 4, 4},  {"past the right", 1, 0, 4, 4},
               {"past the bottom", 0, 1, 4, 4}, {"too wide", 0, 0, 5, 1},   {"far away", 100, 100, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface source(Format::Dib32BottomUp, 4, 4);
    source.FillArgb(0xFFFFFFFFu);
    Surface dest(Format::Dib32TopDown, 8, 8);
    SetLastError(kSentinelError);
    EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, c.srcW, c.srcH, source.dc(), c.srcX, c.srcY, c.srcW, c.srcH, Blend()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(dest.Argb(0, 0), 0u);
  }
}

TEST(AlphaBlend, RefusesWhatItDoesNotOffer) {
  Surface source(Format::Dib32BottomUp, 2, 2);
  Surface deep(Format::Rgb565, 2, 2);
  Surface dest(Format::Dib32TopDown, 4, 4);
  const struct {
    const char* what;
    HDC src;
    int destW, destH, srcW, srcH;
    BLENDFUNCTION blend;
  } cases[] = {
      {"another blend operation", source.dc(), 2, 2, 2, 2, BLENDFUNCTION{1, 0, 255, AC_SRC_ALPHA}},
      {"blend flags", source.dc(), 2, 2, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 1, 255, AC_SRC_ALPHA}},
      {"unknown alpha format", source.dc(), 2, 2, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 2}},
      {"per-pixel alpha of a 5-6-5 source", deep.dc(), 2, 2, 2, 2, Blend()},
      {"negative destination width", source.dc(), -2, 2, 2, 2, Blend()},
      {"negative destination height", source.dc(), 2, -2, 2, 2, Blend()},
      {"negative source width", source.dc(), 2, 2, -2, 2, Blend()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, c.destW, c.destH, c.src, 0, 0, c.srcW, c.srcH, c.blend));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  for (HDC bad : {static_cast<HDC>(nullptr), stale}) {
    SetLastError(kSentinelError);
    EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, 2, 2, bad, 0, 0, 2, 2, Blend()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_FALSE(AlphaBlend(bad, 0, 0, 2, 2, source.dc(), 0, 0, 2, 2, Blend()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

// A 5-6-5 source blends with the constant alpha alone, as if opaque.
TEST(AlphaBlend, ConstantAlphaOfASourceWithoutAlpha) {
  Surface source(Format::Rgb565, 1, 1);
  SetPixel(source.dc(), 0, 0, RGB(255, 255, 255));
  Surface dest(Format::Dib32TopDown, 1, 1);
  ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, Blend(128, 0)));
  EXPECT_EQ(dest.Argb(0, 0), 0x80808080u);
}

// Sizes that differ stretch by the nearest source pixel: 2 columns onto 4 give
// each source column twice, 4 onto 2 every other one.
TEST(AlphaBlend, StretchesByTheNearestSourcePixel) {
  Surface two(Format::Dib32BottomUp, 2, 1);
  two.SetArgb(0, 0, 0xFFFF0000u);
  two.SetArgb(1, 0, 0xFF0000FFu);
  Surface wide(Format::Dib32TopDown, 4, 1);
  ASSERT_TRUE(AlphaBlend(wide.dc(), 0, 0, 4, 1, two.dc(), 0, 0, 2, 1, Blend()));
  EXPECT_EQ(wide.Argb(0, 0), 0xFFFF0000u);
  EXPECT_EQ(wide.Argb(1, 0), 0xFFFF0000u);
  EXPECT_EQ(wide.Argb(2, 0), 0xFF0000FFu);
  EXPECT_EQ(wide.Argb(3, 0), 0xFF0000FFu);

  Surface four(Format::Dib32BottomUp, 4, 1);
  for (int x = 0; x < 4; ++x) four.SetArgb(x, 0, 0xFF000000u | static_cast<uint32_t>(x + 1));
  Surface narrow(Format::Dib32TopDown, 2, 1);
  ASSERT_TRUE(AlphaBlend(narrow.dc(), 0, 0, 2, 1, four.dc(), 0, 0, 4, 1, Blend()));
  EXPECT_EQ(narrow.Argb(0, 0), 0xFF000002u);
  EXPECT_EQ(narrow.Argb(1, 0), 0xFF000004u);
}

// Within one bitmap the two rectangles must not overlap.
TEST(AlphaBlend, RefusesOverlapWithinOneBitmap) {
  Surface bitmap(Format::Dib32TopDown, 6, 2);
  bitmap.SetArgb(0, 0, 0xFFFFFFFFu);
  SetLastError(kSentinelError);
  EXPECT_FALSE(AlphaBlend(bitmap.dc(), 1, 0, 3, 2, bitmap.dc(), 0, 0, 3, 2, Blend()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(AlphaBlend(bitmap.dc(), 3, 0, 3, 2, bitmap.dc(), 0, 0, 3, 2, Blend()));
  EXPECT_EQ(bitmap.Argb(3, 0), 0xFFFFFFFFu);
}

// The common case goes by runs of transparent and opaque source pixels; its bytes
// must be the general rule's. A source of runs of every kind (four zero bytes,
// opaque, partly transparent, a zero alpha with colour left in it), whose opaque
// pixels go through every value of each channel, blended both ways onto the same
// destinations in every offered arrangement, must leave the same bytes.
struct RunsCase {
  const char* what;
  Format dest;
  BYTE constantAlpha, alphaFormat;
  int destX, destY, destWidth, destHeight;
};

void FillWithRuns(Surface& source, uint32_t seed) {
  uint32_t state = seed;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  uint32_t opaque = 0;
  int x = 0, y = 0;
  while (y < source.height()) {
    const uint32_t kind = next() % 4, length = 1 + next() % 24;
    for (uint32_t n = 0; n < length && y < source.height(); ++n) {
      uint32_t argb = 0;
      if (kind == 1) {
        argb = 0xFF000000u | ((opaque % 256) << 16) | ((opaque * 7 % 256) << 8) | (opaque * 13 % 256);
        ++opaque;
      } else if (kind == 2) {
        const uint32_t a = 1 + next() % 254;
        argb = (a << 24) | (next() % (a + 1) << 16) | (next() % (a + 1) << 8) | (next() % 256);
      } else if (kind == 3) {
        argb = next() & 0x00FFFFFFu;  // alpha 0 with colour: not premultiplied, not skipped
      }
      source.SetArgb(x, y, argb);
      if (++x == source.width()) x = 0, ++y;
    }
  }
}

void FillDestination(Surface& dest, uint32_t seed) {
  uint32_t state = seed;
  for (int y = 0; y < dest.height(); ++y)
    for (int x = 0; x < dest.width(); ++x) {
      state = state * 22695477u + 1u;
      const uint32_t v = state >> 4;
      if (dest.HasBits())
        dest.SetArgb(x, y, v);
      else
        SetPixel(dest.dc(), x, y, v & 0xFFFFFF);
    }
}

TEST(AlphaBlend, RunsGiveTheGeneralRulesBytes) {
  const RunsCase cases[] = {
      {"5-6-5, same size", Format::Rgb565, 255, AC_SRC_ALPHA, 3, 2, 300, 70},
      {"5-6-5, clipped on every side", Format::Rgb565, 255, AC_SRC_ALPHA, -17, -5, 300, 70},
      {"32-bit top-down, same size", Format::Dib32TopDown, 255, AC_SRC_ALPHA, 5, 1, 300, 70},
      {"32-bit bottom-up, clipped", Format::Dib32BottomUp, 255, AC_SRC_ALPHA, -9, 30, 300, 70},
      {"1-bit, same size", Format::Mono, 255, AC_SRC_ALPHA, 0, 0, 300, 70},
      {"5-6-5, constant alpha 200", Format::Rgb565, 200, AC_SRC_ALPHA, 3, 2, 300, 70},
      {"32-bit, no per-pixel alpha", Format::Dib32TopDown, 255, 0, 3, 2, 300, 70},
      {"5-6-5, stretched", Format::Rgb565, 255, AC_SRC_ALPHA, 0, 0, 283, 77},
      {"32-bit, shrunk", Format::Dib32BottomUp, 255, AC_SRC_ALPHA, 2, 2, 150, 35},
  };
  Surface source(Format::Dib32BottomUp, 300, 70);
  ASSERT_TRUE(source.ok());
  FillWithRuns(source, 7);
  // Every blend here is worked by runs, none answered from what an earlier test left.
  CeSetAlphaBlendMemo(FALSE);
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Surface general(c.dest, 310, 80), byRuns(c.dest, 310, 80);
    ASSERT_TRUE(general.ok() && byRuns.ok());
    FillDestination(general, 99);
    FillDestination(byRuns, 99);
    const BLENDFUNCTION blend = Blend(c.constantAlpha, c.alphaFormat);
    CeSetAlphaBlendRuns(FALSE);
    const BOOL generalResult =
        AlphaBlend(general.dc(), c.destX, c.destY, c.destWidth, c.destHeight, source.dc(), 0, 0, 300, 70, blend);
    CeSetAlphaBlendRuns(TRUE);
    ASSERT_EQ(AlphaBlend(byRuns.dc(), c.destX, c.destY, c.destWidth, c.destHeight, source.dc(), 0, 0, 300, 70, blend),
              generalResult);
    ASSERT_TRUE(generalResult);
    int differing = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 310; ++x) {
        const bool same = general.HasBits() ? general.Argb(x, y) == byRuns.Argb(x, y)
                                                    : general.Pixel(x, y) == byRuns.Pixel(x, y);
        if (!same && differing++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
      }
    EXPECT_EQ(differing, 0);
  }
  CeSetAlphaBlendMemo(TRUE);
}

// The partly transparent pixels of the common case onto 5-6-5 go eight at a time:
// every alpha meets every value of each 5-6-5 channel and source colours below and
// above their alpha (a colour above it is clamped at 255), with clear, opaque and
// partly transparent pixels side by side in each eight, against the general rule.
TEST(AlphaBlend, PartlyTransparentPixelsOnto565GiveTheGeneralRulesBytes) {
  constexpr int kWidth = 512, kHeight = 256;
  Surface source(Format::Dib32TopDown, kWidth, kHeight);
  Surface general(Format::Rgb565, kWidth, kHeight), byRuns(Format::Rgb565, kWidth, kHeight);
  ASSERT_TRUE(source.ok() && general.ok() && byRuns.ok());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Column x sees every alpha down its rows, and a destination whose red, green
      // and blue go through every 5- and 6-bit value along a row.
      const uint32_t a = static_cast<uint32_t>(y + x * 37) % 256, variant = static_cast<uint32_t>(x / 64);
      const uint32_t r = (variant * 73 + static_cast<uint32_t>(y) * 5) % 256;
      const uint32_t g = variant % 2 ? a : (variant * 41 + static_cast<uint32_t>(x)) % (a + 1);
      const uint32_t b = (static_cast<uint32_t>(y) * 11 + variant) % 256;
      source.SetArgb(x, y, (a << 24) | (r << 16) | (g << 8) | b);
      const int j = x % 64;
      const int red = j % 32, green = j, blue = (j * 3 + y) % 32;
      const COLORREF colour = RGB((red << 3) | (red >> 2), (green << 2) | (green >> 4), (blue << 3) | (blue >> 2));
      SetPixel(general.dc(), x, y, colour);
      SetPixel(byRuns.dc(), x, y, colour);
    }
  CeSetAlphaBlendMemo(FALSE);
  CeSetAlphaBlendRuns(FALSE);
  ASSERT_TRUE(AlphaBlend(general.dc(), 0, 0, kWidth, kHeight, source.dc(), 0, 0, kWidth, kHeight, Blend()));
  CeSetAlphaBlendRuns(TRUE);
  ASSERT_TRUE(AlphaBlend(byRuns.dc(), 0, 0, kWidth, kHeight, source.dc(), 0, 0, kWidth, kHeight, Blend()));
  CeSetAlphaBlendMemo(TRUE);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (general.Pixel(x, y) != byRuns.Pixel(x, y) && differing++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": source " << std::hex << source.Argb(x, y) << ", "
                      << general.Pixel(x, y) << " by the general rule, " << byRuns.Pixel(x, y) << " by runs";
  EXPECT_EQ(differing, 0);
}

// The memo answers a blend only when every source pixel it reads and every
// destination pixel it writes are those of the remembered blend, at the same place:
// a sequence of blends, each onto a destination filled afresh (as a clock's back
// buffer gets the wallpaper before each blend), with one change or none before
// it; every result against the general rule, whether the memo answered, and how
// many rows it worked (a change works only its own row).
TEST(AlphaBlend, TheMemoAnswersOnlyABlendOfTheSameBytes) {
  for (Format format : {Format::Rgb565, Format::Dib32TopDown}) {
    SCOPED_TRACE(format == Format::Rgb565 ? "5-6-5" : "32-bit");
    Surface source(Format::Dib32BottomUp, 300, 70);
    ASSERT_TRUE(source.ok());
    FillWithRuns(source, 11);
    struct Step {
      const char* what;
      int destX;
      int sourceX, sourceY;         // a source pixel to change first, or -1
      int destPixelX, destPixelY;   // a destination pixel to change after the fill, or -1
      bool answered;
      int rowsWorked;  // rows of a remembered place worked afresh, the others answered
    };
    std::vector<Step> steps = {
        {"the first blend", 3, -1, -1, -1, -1, false, 0},
        {"the same bytes again", 3, -1, -1, -1, -1, true, 0},
        {"one source pixel changed", 3, 150, 35, -1, -1, false, 1},
        {"the same bytes again", 3, -1, -1, -1, -1, true, 0},
        {"one destination pixel under the area changed", 3, -1, -1, 100, 40, false, 1},
        {"the same change again", 3, -1, -1, 100, 40, true, 0},
        {"that pixel as it was before", 3, -1, -1, -1, -1, false, 1},
        {"the same bytes again", 3, -1, -1, -1, -1, true, 0},
        {"a destination pixel outside the area changed", 3, -1, -1, 1, 75, true, 0},
        {"the last source pixel changed", 3, 299, 69, -1, -1, false, 1},
        {"the same bytes again", 3, -1, -1, -1, -1, true, 0},
        {"the first source pixel changed", 3, 0, 0, -1, -1, false, 1},
        {"the same bytes one column further", 4, -1, -1, -1, -1, false, 0},
        {"the same bytes there again", 4, -1, -1, -1, -1, true, 0},
        // A source that changes at every blend: after two misses in a row the memo
        // looks again only at every eighth blend, and answers there once the bytes
        // stay.
        {"a source pixel changed", 4, 10, 10, -1, -1, false, 1},
        {"another source pixel changed", 4, 11, 10, -1, -1, false, 1},
    };
    for (int n = 1; n <= 8; ++n)
      steps.push_back({n < 8 ? "unchanged, not looked at" : "unchanged, looked at", 4, -1, -1, -1, -1, n == 8, 0});
    Surface remembered(format, 310, 80), general(format, 310, 80);
    ASSERT_TRUE(remembered.ok() && general.ok());
    CeSetAlphaBlendMemo(TRUE);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      if (step.sourceX >= 0)
        source.SetArgb(step.sourceX, step.sourceY, source.Argb(step.sourceX, step.sourceY) ^ 0x00010101u);
      for (Surface* dest : {&remembered, &general}) {
        FillDestination(*dest, 99);
        if (step.destPixelX >= 0) {
          if (dest->HasBits()) dest->SetArgb(step.destPixelX, step.destPixelY, 0x12345678u);
          else SetPixel(dest->dc(), step.destPixelX, step.destPixelY, RGB(8, 200, 96));
        }
      }
      CeSetAlphaBlendRuns(FALSE);  // every pixel by the general rule, never the memo
      ASSERT_TRUE(AlphaBlend(general.dc(), step.destX, 5, 300, 70, source.dc(), 0, 0, 300, 70, Blend()));
      CeSetAlphaBlendRuns(TRUE);
      const unsigned long long answersBefore = CeAlphaBlendMemoAnswers();
      const unsigned long long rowsBefore = CeAlphaBlendMemoRowsWorked();
      ASSERT_TRUE(AlphaBlend(remembered.dc(), step.destX, 5, 300, 70, source.dc(), 0, 0, 300, 70, Blend()));
      EXPECT_EQ(CeAlphaBlendMemoAnswers() - answersBefore, step.answered ? 1u : 0u);
      EXPECT_EQ(CeAlphaBlendMemoRowsWorked() - rowsBefore, static_cast<unsigned long long>(step.rowsWorked));
      int differing = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 310; ++x) {
          const bool same = general.HasBits() ? general.Argb(x, y) == remembered.Argb(x, y)
                                              : general.Pixel(x, y) == remembered.Pixel(x, y);
          if (!same && differing++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
        }
      EXPECT_EQ(differing, 0);
    }
  }
}

using ScreenBlend = ScreenTest;

// Through a window DC the blend lands at the client origin, inside the visible
// rectangles only.
TEST_F(ScreenBlend, OntoAWindow) {
  HWND window = FakeHwnd(20);
  FakeGeometry::Instance().Set(window, FakeWindow{{100, 200}, {{100, 200, 103, 201}}, true});
  HDC dc = WindowDc(window);
  Surface source(Format::Dib32BottomUp, 4, 2);
  source.FillArgb(0x80000080u);  // half-transparent blue, premultiplied
  ASSERT_TRUE(AlphaBlend(dc, -1, 0, 4, 2, source.dc(), 0, 0, 4, 2, Blend()));
  CeScreenImage image = CeCaptureScreen();
  // Blue 128 over black: 5-bit 16.
  EXPECT_EQ(ScreenPixel(image, 100, 200), 0x0010u);
  EXPECT_EQ(ScreenPixel(image, 102, 200), 0x0010u);
  EXPECT_EQ(ScreenPixel(image, 103, 200), 0u);
  EXPECT_EQ(ScreenPixel(image, 99, 200), 0u);
  EXPECT_EQ(ScreenPixel(image, 100, 201), 0u);
}

}  // namespace
