// The hands' angles: each field widened to double, each product and the sum a
// separate double operation, with the three constants as written.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "render/composer.h"

namespace {

SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD milliseconds = 0) {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 18;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = milliseconds;
  return t;
}

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The expected values are the doubles of the decimals given for these times.
TEST(ComputeHandAngles, KnownTimesBitForBit) {
  const struct {
    SYSTEMTIME time;
    double hour, minute, second;
  } cases[] = {
      {At(0, 0, 0), 0.0, 0.0, 0.0},
      {At(12, 0, 0), 0.0, 0.0, 0.0},
      {At(14, 45, 30), 1.439896632895322, 4.71238898038469, 3.141592653589793},
      {At(23, 59, 59), 6.274458660919615, 6.178465552059926, 6.178465552059926},
      // The milliseconds never move the second hand.
      {At(14, 45, 30, 999), 1.439896632895322, 4.71238898038469, 3.141592653589793},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.wHour << ":" << c.time.wMinute << ":" << c.time.wSecond << "."
                                    << c.time.wMilliseconds);
    const HandAngles a = ComputeHandAngles(c.time);
    EXPECT_EQ(Bits(a.hour), Bits(c.hour)) << a.hour;
    EXPECT_EQ(Bits(a.minute), Bits(c.minute)) << a.minute;
    EXPECT_EQ(Bits(a.second), Bits(c.second)) << a.second;
  }
}

// The hour hand is at a whole turn only after midnight or noon, and just short of
// it at 11:59 / 23:59; the minute hand ignores the seconds.
TEST(ComputeHandAngles, HoursFoldAtTwelveAndMinutesIgnoreSeconds) {
  for (WORD hour = 0; hour < 12; ++hour) {
    SCOPED_TRACE(hour);
    const HandAngles morning = ComputeHandAngles(At(hour, 17, 5));
    const HandAngles evening = ComputeHandAngles(At(hour + 12, 17, 42));
    EXPECT_EQ(Bits(morning.hour), Bits(evening.hour));
    EXPECT_EQ(Bits(morning.minute), Bits(evening.minute));
  }
  EXPECT_LT(ComputeHandAngles(At(23, 59, 59)).hour, 2 * M_PI);
  EXPECT_LT(ComputeHandAngles(At(11, 59, 0)).hour, 2 * M_PI);
}

// Each step of the hands, from one time to the next, is one constant: the hour
// hand moves pi/6 per hour and pi/360 per minute, the others pi/30 per mark.
// The constants are the decimals 0.10471975511965977, 0.5235987755982989 and
// 0.00872664625997165: respectively one unit in the last place below, at, and one
// above the double nearest to pi/30, pi/6 and pi/360.
TEST(ComputeHandAngles, TheConstantsAreTheWrittenDecimals) {
  const double perMark = ComputeHandAngles(At(0, 1, 0)).minute;
  const double perHour = ComputeHandAngles(At(1, 0, 0)).hour;
  const double hourPerMinute = ComputeHandAngles(At(0, 1, 0)).hour;
  EXPECT_EQ(Bits(perMark), Bits(0.10471975511965977));
  EXPECT_EQ(Bits(ComputeHandAngles(At(0, 0, 1)).second), Bits(0.10471975511965977));
  EXPECT_EQ(Bits(perHour), Bits(0.5235987755982989));
  EXPECT_EQ(Bits(hourPerMinute), Bits(0.00872664625997165));

  // Long decimals of the true values, which the compiler rounds to the nearest double.
  const double nearestPiBy30 = 0.10471975511965977461542144610931676280657;
  const double nearestPiBy6 = 0.52359877559829887307710723054658381403287;
  const double nearestPiBy360 = 0.0087266462599716478846184538424430635672;
  EXPECT_EQ(Bits(perMark), Bits(std::nextafter(nearestPiBy30, 0.0)));
  EXPECT_EQ(Bits(perHour), Bits(nearestPiBy6));
  EXPECT_EQ(Bits(hourPerMinute), Bits(std::nextafter(nearestPiBy360, 1.0)));
}

}  // namespace
