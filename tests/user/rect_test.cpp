// Rectangle helpers: right and bottom edges are outside, empty rectangles add
// nothing, and null pointers are refused.
#include "user/user_test_util.h"

namespace usertest {
namespace {

TEST(RectTest, IntersectRectGivesZerosWhenNothingIsShared) {
  struct Case {
    RECT a, b;
    BOOL result;
    RECT expected;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},  // touching edges share nothing
      {{0, 0, 10, 10}, {2, 2, 2, 8}, FALSE, {0, 0, 0, 0}},
      {{-5, -5, 5, 5}, {-10, 0, 0, 10}, TRUE, {-5, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    RECT out = {7, 7, 7, 7};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.result) << Describe(c.a) << Describe(c.b);
    EXPECT_EQ(Describe(out), Describe(c.expected)) << Describe(c.a) << Describe(c.b);
  }
  EXPECT_FALSE(IntersectRect(nullptr, &cases[0].a, &cases[0].b));
}

TEST(RectTest, UnionRectLeavesEmptyRectanglesOut) {
  struct Case {
    RECT a, b;
    BOOL result;
    RECT expected;
  } cases[] = {
      {{0, 0, 10, 10}, {20, 20, 30, 30}, TRUE, {0, 0, 30, 30}},
      {{0, 0, 0, 0}, {20, 20, 30, 30}, TRUE, {20, 20, 30, 30}},
      {{5, 5, 5, 50}, {20, 20, 30, 30}, TRUE, {20, 20, 30, 30}},
      {{5, 5, 5, 50}, {1, 1, 0, 0}, FALSE, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT out;
    EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.result);
    EXPECT_EQ(Describe(out), Describe(c.expected));
  }
}

TEST(RectTest, PointsOnTheRightAndBottomEdgesAreOutside) {
  RECT r = {0, 0, 10, 20};
  struct Case {
    POINT point;
    BOOL inside;
  } cases[] = {{{0, 0}, TRUE}, {{9, 19}, TRUE}, {{10, 5}, FALSE}, {{5, 20}, FALSE}, {{-1, 5}, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(PtInRect(&r, c.point), c.inside) << c.point.x << "," << c.point.y;
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(RectTest, OffsetAndInflateWrapLikeThirtyTwoBitNumbers) {
  RECT r;
  SetRect(&r, 1, 2, 3, 4);
  OffsetRect(&r, 10, -20);
  EXPECT_EQ(Describe(r), Describe(Rect(11, -18, 13, -16)));
  InflateRect(&r, 1, 2);
  EXPECT_EQ(Describe(r), Describe(Rect(10, -20, 14, -14)));
  RECT edge = {INT32_MAX - 1, 0, INT32_MAX, 1};
  OffsetRect(&edge, 2, 0);
  EXPECT_EQ(edge.left, INT32_MIN);
  EXPECT_EQ(edge.right, INT32_MIN + 1);
  RECT copy;
  EXPECT_TRUE(CopyRect(&copy, &r));
  EXPECT_TRUE(EqualRect(&copy, &r));
  EXPECT_TRUE(SetRectEmpty(&copy));
  EXPECT_TRUE(IsRectEmpty(&copy));
  EXPECT_FALSE(EqualRect(&copy, &r));
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
  EXPECT_TRUE(IsRectEmpty(nullptr));
}

}  // namespace
}  // namespace usertest
