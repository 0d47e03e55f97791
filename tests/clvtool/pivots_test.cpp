// render --pivots and sheet --pivots: a cross on each hand's pivot where the item
// turns the hand, and a ring about the clock's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clockfile/clock_format.h"
#include "clvtool/pivot_marks.h"
#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

bool Is(const RgbaImage& picture, int x, int y, const uint8_t* colour) {
  const uint8_t* p = picture.At(x, y);
  return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2] && p[3] == 255;
}

int CountOf(const RgbaImage& picture, const uint8_t* colour) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) count += Is(picture, x, y, colour);
  return count;
}

// A 40 x 30 grey clock with a minute hand turning about clock pixel (12, 9), off
// the centre (20, 15).
std::string OffCentreClock(const TempFolder& folder) {
  const std::string path = folder / "c.clv";
  clvtest::WriteBytes(path, clvtest::ClockBytes(40, 30, {clvtest::LayerOf(Image, clvtest::Solid(40, 30, 90, 90, 90, 255), 0, 0),
                                                         clvtest::LayerOf(MinuteHand, clvtest::Solid(3, 8, 0, 0, 0, 255),
                                                                          12, 9, 1.5f, 6.5f)}));
  return path;
}

TEST(Pivots, RenderMarksTheHandsPivotAndTheClocksCentre) {
  TempFolder folder;
  const std::string clock = OffCentreClock(folder);
  for (int zoom : {1, 3}) {
    const std::string zoomText = std::to_string(zoom);
    ASSERT_EQ(RunClvtool({"render", clock, "-t", "00:00:00", "--zoom", zoomText, "-o", folder / "plain.png"}).status, 0);
    clvtest::ToolResult marked =
        RunClvtool({"render", clock, "-t", "00:00:00", "--zoom", zoomText, "--pivots", "-o", folder / "marked.png"});
    ASSERT_EQ(marked.status, 0) << marked.err;
    const RgbaImage plain = ReadPngFile(folder / "plain.png", 1000).image;
    const RgbaImage image = ReadPngFile(folder / "marked.png", 1000).image;
    ASSERT_EQ(image.width, 40 * zoom);
    // The centre of clock pixel (12, 9), where the hand's own pivot lands.
    const int px = 12 * zoom + zoom / 2, py = 9 * zoom + zoom / 2;
    EXPECT_TRUE(Is(image, px, py, kPivotMarkColour)) << "zoom " << zoom;
    EXPECT_TRUE(Is(image, px + 3, py, kPivotMarkColour)) << "zoom " << zoom;
    EXPECT_TRUE(Is(image, px, py - 3, kPivotMarkColour)) << "zoom " << zoom;
    EXPECT_FALSE(Is(plain, px, py, kPivotMarkColour)) << "zoom " << zoom;
    // The ring about (20, 15) passes through its own row, left and right.
    const int arm = std::max(3, 2 * zoom);
    const int ringX = static_cast<int>(std::floor(20.0 * zoom + arm + 2.5));
    EXPECT_TRUE(Is(image, ringX, 15 * zoom, kCentreMarkColour)) << "zoom " << zoom;
    EXPECT_GT(CountOf(image, kCentreMarkColour), 10) << "zoom " << zoom;
    EXPECT_EQ(CountOf(plain, kCentreMarkColour), 0) << "zoom " << zoom;
    // Nothing else changes.
    int changed = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        changed += !(Is(image, x, y, kPivotMarkColour) || Is(image, x, y, kCentreMarkColour)) &&
                   std::memcmp(image.At(x, y), plain.At(x, y), 4) != 0;
    EXPECT_EQ(changed, 0) << "zoom " << zoom;
  }
}

// Every picture on the sheet gets its own cross: arms of 3 pixels each way.
TEST(Pivots, SheetMarksEachPicture) {
  TempFolder folder;
  const std::string clock = OffCentreClock(folder);
  clvtest::ToolResult sheet =
      RunClvtool({"sheet", clock, "--times", "00:00,06:00,09:30", "--pivots", "-q", "-o", folder / "s.png"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(CountOf(ReadPngFile(folder / "s.png", 4000).image, kPivotMarkColour), 3 * 13);
  ASSERT_EQ(RunClvtool({"sheet", clock, "--times", "00:00,06:00,09:30", "-q", "-o", folder / "p.png"}).status, 0);
  EXPECT_EQ(CountOf(ReadPngFile(folder / "p.png", 4000).image, kPivotMarkColour), 0);
}

}  // namespace
