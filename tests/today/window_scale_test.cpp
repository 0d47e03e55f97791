// The live window's scale: the largest whole number at which the device screen fits
// the display's usable area, never below 1.
#include <gtest/gtest.h>

#include "today/live_window.h"

namespace {

TEST(WindowScaleTest, TheLargestWholeScaleThatFitsTheUsableArea) {
  struct Case {
    int screenWidth, screenHeight, usableWidth, usableHeight;
    int scale;
  } cases[] = {
      {240, 320, 800, 600, 1},     // 2 would be 640 high
      {240, 320, 800, 640, 2},     // exactly
      {240, 320, 800, 639, 1},     // one short
      {240, 320, 1920, 1040, 3},   // a desktop less its panel
      {320, 240, 1920, 1040, 4},   // landscape: the width is 1280, the height 960
      {480, 640, 1920, 1040, 1},   // VGA is not doubled there
      {480, 640, 1280, 1300, 2},
      {240, 320, 200, 200, 1},     // too small a display: at least 1
      {240, 320, 10000, 10000, kLargestWindowScale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight << " on " << c.usableWidth << "x"
                                    << c.usableHeight);
    EXPECT_EQ(LargestFittingScale(c.screenWidth, c.screenHeight, c.usableWidth, c.usableHeight), c.scale);
  }
}

}  // namespace
