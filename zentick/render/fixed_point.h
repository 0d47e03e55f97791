// Fixed-point units of the rotated blit, and the conversions into them.
//
// Pixel-centre convention. Source positions are in millionths of a pixel along the
// source's columns (u) and memory rows (v). Source pixel i covers
// [i * 1,000,000, (i + 1) * 1,000,000) and its value sits at its centre,
// i * 1,000,000 + 500,000. A destination pixel is sampled at its own whole
// coordinates, so with whole-number pivots at angle 0 it falls halfway between
// four source centres.
//
// Filter weights are in ten-thousandths: 10,000 is the whole of one pixel.
//
// All arithmetic is signed 32-bit with divisions truncating toward zero, except
// where a floor is named. Sums that the device computes in 32-bit registers wrap
// there; they wrap here too (instead of being undefined), which matters only for
// positions far outside every picture.
#pragma once

#include <cmath>
#include <cstdint>

namespace render {

inline constexpr int32_t kMicropixelsPerPixel = 1000000;
inline constexpr int32_t kMicropixelsHalfPixel = 500000;
inline constexpr int32_t kWeightOne = 10000;
inline constexpr int32_t kWeightHalf = 5000;
// One ten-thousandth of a pixel is 100 millionths.
inline constexpr int32_t kMicropixelsPerWeightUnit = 100;

// Double to signed 32-bit, truncating toward zero. Values beyond the range
// saturate and NaN gives 0, so that no input is undefined behaviour.
inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
inline int32_t TruncateToInt32(float value) { return TruncateToInt32(static_cast<double>(value)); }

// Two's-complement 32-bit sums and differences.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A position in pixels (a double already in its final rounding) in millionths of
// a pixel: int(pixels x 1,000,000).
inline int32_t MicropixelsFromPixels(double pixels) {
  return TruncateToInt32(pixels * static_cast<double>(kMicropixelsPerPixel));
}

// floor(a / b) for b > 0.
inline int32_t FloorDivide(int32_t a, int32_t b) {
  int32_t quotient = a / b;
  if ((a % b) != 0 && a < 0) --quotient;
  return quotient;
}

// The index of the source pixel whose centre is at or before the position:
// floor((position - 500,000) / 1,000,000), the lower of the two neighbours.
// Positions are those that passed the blit's bounds test (at least -1,000,000).
inline int32_t CentreIndexAtOrBefore(int32_t micropixels) {
  return FloorDivide(micropixels - kMicropixelsHalfPixel, kMicropixelsPerPixel);
}

// The position's offset from the centre of pixel `index`, in ten-thousandths:
// (position - 499,950) / 100 - index x 10,000. The 50 millionths added before the
// truncating division round to the nearest unit for positive positions.
inline int32_t OffsetFromCentreInWeightUnits(int32_t micropixels, int32_t index) {
  return (micropixels - (kMicropixelsHalfPixel - kMicropixelsPerWeightUnit / 2)) / kMicropixelsPerWeightUnit -
         index * kWeightOne;
}

// y / 10,000 for 0 <= y < 2^22 without a division: (y x m) >> 36 with
// m = ceil(2^36 / 10,000). The error term m x 10,000 - 2^36 is below 10,000, so y
// times it stays below 2^36. The vector interpolation divides its sums this way.
inline constexpr int kWeightOneReciprocalShift = 36;
inline constexpr uint32_t kWeightOneReciprocal =
    static_cast<uint32_t>(((uint64_t{1} << kWeightOneReciprocalShift) + kWeightOne - 1) / kWeightOne);
inline uint32_t DivideByWeightOne(uint32_t y) {
  return static_cast<uint32_t>((static_cast<uint64_t>(y) * kWeightOneReciprocal) >> kWeightOneReciprocalShift);
}

// The float just above 1 / 10,000 (1 / 10,000 itself lies between two floats):
// for 0 <= y < 2^22, truncating float(y) x this float gives y / 10,000 exactly. The
// product's error stays below 2^-15 there, a multiple's product is at least its
// quotient, and any other y lies at least 1 / 10,000 below the next quotient.
inline constexpr float kWeightOneReciprocalFloat = 0x1.a36e3p-14f;

// The forms the fast paths use, for positions that passed the bounds test
// (-1,000,000 <= position < 2,148,000,000), in unsigned arithmetic, whose divisions
// by constants compile to a multiply and a shift on every target:
//  - the index: floor((p - 500,000) / 1,000,000) = (p + 1,500,000) / 1,000,000 - 2,
//    the sum being positive there;
//  - the offset for p >= 499,950, where (p - 499,950) / 100 truncates as a floor;
//    below that the plain form serves;
//  - the product of two weights (both 0 ... 10,000).
inline int32_t CentreIndexOfPassedSample(int32_t micropixels) {
  return static_cast<int32_t>((static_cast<uint32_t>(micropixels) + 1500000u) / 1000000u) - 2;
}
inline int32_t OffsetOfPassedSample(int32_t micropixels, int32_t index) {
  if (micropixels < kMicropixelsHalfPixel - kMicropixelsPerWeightUnit / 2)
    return OffsetFromCentreInWeightUnits(micropixels, index);
  return static_cast<int32_t>((static_cast<uint32_t>(micropixels) - 499950u) / 100u) - index * kWeightOne;
}
inline int32_t MultiplyWeightsUnsigned(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) * static_cast<uint32_t>(b) + 5000u) / 10000u);
}

// Divisions of any unsigned 32-bit value by the constants of the grouped samples,
// as (y x m) >> s with m = ceil(2^s / d): the error term e = m x d - 2^s is at
// most 2^(s - 32), so y x e stays below 2^s for every y (e = 157,376 of 2^18 for
// 1,000,000; 56 of 64 for 100; 1,168 of 8,192 for 10,000). The vector lanes use
// the same constants; pixel_arithmetic_test checks each at the largest remainder
// of every quotient.
template <uint32_t kDivisor, int kShift>
struct ExactReciprocal {
  static constexpr int shift = kShift;
  static constexpr uint32_t multiplier =
      static_cast<uint32_t>(((uint64_t{1} << kShift) + kDivisor - 1) / kDivisor);
  static_assert(uint64_t{multiplier} * kDivisor - (uint64_t{1} << kShift) <= (uint64_t{1} << (kShift - 32)),
                "the reciprocal is exact over every 32-bit value");
  static uint32_t Divide(uint32_t y) {
    return static_cast<uint32_t>((static_cast<uint64_t>(y) * multiplier) >> kShift);
  }
};
using MillionReciprocal = ExactReciprocal<1000000u, 50>;
using HundredReciprocal = ExactReciprocal<100u, 38>;
using WeightProductReciprocal = ExactReciprocal<10000u, 45>;

// The product of two weights, back in ten-thousandths: (a x b + 5,000) / 10,000.
inline int32_t MultiplyWeights(int32_t a, int32_t b) { return (a * b + kWeightHalf) / kWeightOne; }

}  // namespace render
