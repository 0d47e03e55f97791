// Surfaces and their pixel operations: creation and destruction, SamplePixel, the
// source-over rule, the placed blit and premultiplication.
#include <ceemu.h>
#include <gtest/gtest.h>

#include <climits>

#include "render/render_test_util.h"

using rendertest::Surface;

namespace {

constexpr BgraPixel kSentinel{1, 2, 3, 0};  // a pixel no operation here produces

DibSurface Zeroed() {
  DibSurface s;
  std::memset(&s, 0, sizeof(s));
  return s;
}

bool IsLive(const void* handle) { return GetObjectType(reinterpret_cast<HGDIOBJ>(const_cast<void*>(handle))) != 0; }

// ---- CreateSurface and DestroySurface ---------------------------------------------

// A new surface is a bottom-up 32-bit DIB section selected into its own memory
// DC, every byte zero.
TEST(CreateSurface, MakesAClearedBottomUpDibInItsOwnDc) {
  DibSurface s = Zeroed();
  CreateSurface(7, 5, 32, &s);
  ASSERT_NE(s.dc, nullptr);
  ASSERT_NE(s.bitmap, nullptr);
  ASSERT_NE(s.pixels, nullptr);
  EXPECT_EQ(s.width, 7);
  EXPECT_EQ(s.height, 5);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(s.dc)), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(s.bitmap));
  DIBSECTION ds;
  ASSERT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(s.bitmap), sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
  EXPECT_EQ(ds.dsBm.bmBits, s.pixels);
  EXPECT_EQ(ds.dsBmih.biHeight, 5);  // positive: bottom-up rows
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 7 * 4);
  EXPECT_EQ(std::count(s.pixels, s.pixels + 7 * 5 * 4, 0), 7 * 5 * 4);
  DestroySurface(&s);
}

// When the DIB section cannot be made the record keeps its DC, has no bitmap and
// no pixels, and the asked size.
TEST(CreateSurface, FailedBitmapLeavesDcAndTheAskedSize) {
  CeInjectFault(CeFault::CreateDIBSection, 0, 1, ERROR_NOT_ENOUGH_MEMORY);
  DibSurface s = Zeroed();
  CreateSurface(12, 9, 32, &s);
  CeClearFaults();
  EXPECT_NE(s.dc, nullptr);
  EXPECT_EQ(s.bitmap, nullptr);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 12);
  EXPECT_EQ(s.height, 9);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  DestroySurface(&s);
}

// Sizes below 1 give no bitmap (the loader turns that into its green error); a
// height below 1 never becomes a top-down bitmap.
TEST(CreateSurface, SizesBelowOneGiveNoBitmap) {
  const struct { INT width, height; } cases[] = {{0, 5}, {5, 0}, {-3, 4}, {4, -3}, {0, 0}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    DibSurface s = Zeroed();
    SetLastError(0);
    CreateSurface(c.width, c.height, 32, &s);
    EXPECT_NE(s.dc, nullptr);
    EXPECT_EQ(s.bitmap, nullptr);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DestroySurface(&s);
  }
}

// Without a DC the bitmap is still made (it needs none) and is simply not selected.
TEST(CreateSurface, MissingDcStillGivesABitmap) {
  CeInjectFault(CeFault::CreateCompatibleDC, 0, 1, ERROR_NOT_ENOUGH_MEMORY);
  DibSurface s = Zeroed();
  CreateSurface(3, 3, 32, &s);
  CeClearFaults();
  EXPECT_EQ(s.dc, nullptr);
  ASSERT_NE(s.bitmap, nullptr);
  ASSERT_NE(s.pixels, nullptr);
  EXPECT_EQ(std::count(s.pixels, s.pixels + 36, 0), 36);
  HBITMAP bitmap = s.bitmap;
  DestroySurface(&s);
  EXPECT_FALSE(IsLive(bitmap));
}

// DestroySurface deletes what the record owns, the DC first so that the bitmap is
// free when it goes; an empty record owns nothing.
TEST(DestroySurface, DeletesWhatTheRecordOwns) {
  // Live record: both handles go (the bitmap could not go while still selected).
  DibSurface live = Zeroed();
  CreateSurface(4, 4, 32, &live);
  HDC liveDc = live.dc;
  HBITMAP liveBitmap = live.bitmap;
  DestroySurface(&live);
  EXPECT_FALSE(IsLive(liveDc));
  EXPECT_FALSE(IsLive(liveBitmap));
  EXPECT_EQ(live.dc, liveDc);  // the owner clears the record, not DestroySurface
  EXPECT_EQ(live.bitmap, liveBitmap);

  // Failed creation: only the DC.
  CeInjectFault(CeFault::CreateDIBSection, 0, 1, ERROR_NOT_ENOUGH_MEMORY);
  DibSurface failed = Zeroed();
  CreateSurface(4, 4, 32, &failed);
  CeClearFaults();
  HDC failedDc = failed.dc;
  ASSERT_TRUE(IsLive(failedDc));
  DestroySurface(&failed);
  EXPECT_FALSE(IsLive(failedDc));

  // Empty record: nothing, and another surface is untouched.
  Surface other(2, 2);
  DibSurface empty = Zeroed();
  DestroySurface(&empty);
  EXPECT_TRUE(IsLive(other.get().dc));
  EXPECT_TRUE(IsLive(other.get().bitmap));
}

// ---- SamplePixel -----------------------------------------------------------------

// Column x of memory row y inside the picture; transparent black outside. y is a
// memory row: (0, 0) is the first 4 bytes of memory, the bottom-left pixel.
TEST(SamplePixel, ReadsInsideAndGivesTransparentBlackOutside) {
  Surface s(3, 2);
  for (INT r = 0; r < 2; ++r)
    for (INT c = 0; c < 3; ++c) s.set(c, r, BgraPixel{BYTE(10 + c), BYTE(20 + r), 200, 255});
  const struct {
    INT x, y;
    bool inside;
  } cases[] = {
      {0, 0, true},        {2, 0, true},
      {0, 1, true},        {2, 1, true},
      {3, 0, false},       {0, 2, false},
      {-1, 0, false},      {0, -1, false},
      {3, 2, false},       {INT_MAX, 0, false},
      {0, INT_MAX, false}, {INT_MIN, 0, false},
      {0, INT_MIN, false}, {INT_MIN, INT_MIN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    const BgraPixel expected = c.inside ? BgraPixel{BYTE(10 + c.x), BYTE(20 + c.y), 200, 255} : BgraPixel{0, 0, 0, 0};
    EXPECT_EQ(SamplePixel(s.copy(), c.x, c.y), expected);
  }
  BgraPixel first;
  std::memcpy(&first, s.get().pixels, 4);
  EXPECT_EQ(SamplePixel(s.copy(), 0, 0), first);
}

TEST(SamplePixel, ARecordWithoutPixelsReadsTransparent) {
  DibSurface s = Zeroed();
  s.width = 4;
  s.height = 4;  // a failed creation: size, no pixels
  EXPECT_EQ(SamplePixel(s, 1, 1), (BgraPixel{0, 0, 0, 0}));
}

// ---- The source-over rule ----------------------------------------------------------

TEST(BlendSourceOver, Examples) {
  const struct {
    const char* what;
    BgraPixel source, dest, expected;
  } cases[] = {
      {"alpha 0 leaves the destination", {10, 20, 30, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"alpha 0 leaves even an opaque destination", {255, 255, 255, 0}, {9, 8, 7, 255}, {9, 8, 7, 255}},
      {"alpha 255 replaces", {10, 20, 30, 255}, {200, 100, 50, 128}, {10, 20, 30, 255}},
      {"alpha 255 replaces opaque", {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
      {"over a cleared pixel: source colours, source alpha", {10, 20, 30, 77}, {99, 99, 99, 0}, {10, 20, 30, 77}},
      {"over black transparent", {250, 5, 128, 1}, {0, 0, 0, 0}, {250, 5, 128, 1}},
      {"half red over opaque blue", {0, 0, 255, 128}, {255, 0, 0, 255}, {127, 0, 128, 255}},
      {"white alpha 1 over white alpha 1 clamps", {255, 255, 255, 1}, {255, 255, 255, 1}, {255, 255, 255, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE dest[4] = {c.dest.blue, c.dest.green, c.dest.red, c.dest.alpha};
    BlendSourceOver(c.source, dest);
    EXPECT_EQ((BgraPixel{dest[0], dest[1], dest[2], dest[3]}), c.expected);
  }
}

// Over any destination the result's alpha lies between the source's and 255,
// and an opaque destination stays opaque.
TEST(BlendSourceOver, ResultAlphaIsAtLeastTheSourceAlpha) {
  for (int sa = 1; sa <= 255; sa += 2) {
    for (int da = 0; da <= 255; da += 3) {
      BYTE dest[4] = {255, 0, 128, static_cast<BYTE>(da)};
      BlendSourceOver(BgraPixel{255, 255, 0, static_cast<BYTE>(sa)}, dest);
      ASSERT_GE(dest[3], sa) << "sa " << sa << " da " << da;
      if (da == 255) {
        ASSERT_EQ(dest[3], 255) << "sa " << sa;
      }
    }
  }
}

// ---- DrawPlacedLayer ---------------------------------------------------------------

// The image is drawn only when it fits wholly: x and y not negative, x + width
// and y + height within the destination, and a height above 0.
TEST(DrawPlacedLayer, DrawsOnlyWhatFitsWholly) {
  Surface image(5, 4);
  image.fill(BgraPixel{40, 50, 60, 255});
  const struct {
    INT x, y;
    bool drawn;
  } cases[] = {
      {0, 0, true},   {15, 6, true},       {16, 6, false},      {15, 7, false},      {-1, 0, false}, {0, -1, false},
      {20, 0, false}, {INT_MAX, 0, false}, {0, INT_MAX, false}, {INT_MIN, 0, false}, {7, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
    Surface dest(20, 10);
    dest.fill(kSentinel);
    DrawPlacedLayer(dest.copy(), image.copy(), c.x, c.y);
    int changed = 0;
    for (INT y = 0; y < 10; ++y) {
      for (INT x = 0; x < 20; ++x) {
        const bool inImage = c.drawn && x >= c.x && x < c.x + 5 && y >= c.y && y < c.y + 4;
        const BgraPixel got = dest.atPicture(x, y);
        if (!(got == kSentinel)) ++changed;
        const BgraPixel expected = inImage ? BgraPixel{40, 50, 60, 255} : kSentinel;
        ASSERT_EQ(got, expected) << "picture (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(changed, c.drawn ? 20 : 0);
  }
}

TEST(DrawPlacedLayer, AnImageWithoutRowsIsNotDrawn) {
  Surface dest(4, 4);
  dest.fill(kSentinel);
  const std::vector<BYTE> before = dest.snapshot();
  BYTE pixel[4] = {9, 9, 9, 255};
  for (INT height : {0, -1}) {
    DibSurface image = Zeroed();
    image.width = 1;
    image.height = height;
    image.pixels = pixel;
    DrawPlacedLayer(dest.copy(), image, 0, 0);
    EXPECT_EQ(dest.snapshot(), before);
  }
}

// A 10 x 5 image placed at y = 0 into a 100 x 100 buffer writes memory rows
// 95 ... 99, the top five picture rows: its memory row i goes to memory row 95 + i.
TEST(DrawPlacedLayer, KeepsTheImageRowOrder) {
  Surface image(10, 5);
  for (INT r = 0; r < 5; ++r)
    for (INT c = 0; c < 10; ++c) image.set(c, r, BgraPixel{BYTE(r * 40), BYTE(c * 20), 77, 255});
  Surface dest(100, 100);
  dest.fill(kSentinel);
  DrawPlacedLayer(dest.copy(), image.copy(), 0, 0);
  for (INT r = 0; r < 100; ++r) {
    for (INT c = 0; c < 100; ++c) {
      const bool written = r >= 95 && c < 10;
      ASSERT_EQ(dest.at(c, r), written ? image.at(c, r - 95) : kSentinel) << "column " << c << ", memory row " << r;
    }
  }
}

TEST(DrawPlacedLayer, BlendsEachPixelBySourceOver) {
  Surface image(2, 1);
  image.set(0, 0, BgraPixel{0, 0, 255, 128});
  image.set(1, 0, BgraPixel{10, 20, 30, 0});
  Surface dest(4, 3);
  dest.fill(BgraPixel{255, 0, 0, 255});
  DrawPlacedLayer(dest.copy(), image.copy(), 1, 1);  // picture row 1 is memory row 1
  EXPECT_EQ(dest.at(1, 1), (BgraPixel{127, 0, 128, 255}));
  EXPECT_EQ(dest.at(2, 1), (BgraPixel{255, 0, 0, 255}));
  EXPECT_EQ(dest.at(0, 1), (BgraPixel{255, 0, 0, 255}));
}

// ---- PremultiplyAlpha --------------------------------------------------------------

TEST(PremultiplyAlpha, Examples) {
  const struct {
    BgraPixel before, after;
  } cases[] = {
      {{255, 128, 1, 128}, {128, 64, 0, 128}},
      {{255, 128, 1, 255}, {255, 128, 1, 255}},
      {{255, 128, 1, 0}, {0, 0, 0, 0}},
      {{200, 100, 50, 1}, {0, 0, 0, 1}},
      {{255, 255, 255, 254}, {254, 254, 254, 254}},
      {{3, 254, 127, 2}, {0, 1, 0, 2}},
  };
  Surface s(static_cast<INT>(std::size(cases)), 1);
  for (size_t i = 0; i < std::size(cases); ++i) s.set(static_cast<INT>(i), 0, cases[i].before);
  PremultiplyAlpha(&s.get());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].before);
    EXPECT_EQ(s.at(static_cast<INT>(i), 0), cases[i].after);
  }
}

TEST(PremultiplyAlpha, CoversEveryPixelAndNothingElse) {
  Surface s(9, 7);
  s.fill(BgraPixel{255, 255, 255, 51});
  PremultiplyAlpha(&s.get());
  for (INT r = 0; r < 7; ++r)
    for (INT c = 0; c < 9; ++c) ASSERT_EQ(s.at(c, r), (BgraPixel{51, 51, 51, 51}));

  // A record without pixels, or with no pixel count, is left alone.
  DibSurface none = Zeroed();
  none.width = 5;
  none.height = 5;
  PremultiplyAlpha(&none);
  BYTE one[4] = {255, 255, 255, 0};
  DibSurface negative = Zeroed();
  negative.width = -1;
  negative.height = 1;
  negative.pixels = one;
  PremultiplyAlpha(&negative);
  EXPECT_EQ(one[0], 255);
}

}  // namespace
