// Small helpers for the renderer's tests: surfaces that clean up after
// themselves, and pixel access by column and memory row.
#pragma once

#include <windows.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "render/surface.h"

// Pixels compare and print as their four bytes (for the test framework).
inline bool operator==(const BgraPixel& a, const BgraPixel& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}
inline std::ostream& operator<<(std::ostream& out, const BgraPixel& p) {
  return out << "(b " << int(p.blue) << ", g " << int(p.green) << ", r " << int(p.red) << ", a " << int(p.alpha) << ")";
}

namespace rendertest {

// A surface made by CreateSurface and destroyed with the object.
class Surface {
 public:
  Surface(INT width, INT height) {
    std::memset(&s_, 0, sizeof(s_));
    CreateSurface(width, height, 32, &s_);
  }
  ~Surface() { DestroySurface(&s_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  DibSurface& get() { return s_; }
  // A copy of the record, as the blits are given.
  DibSurface copy() const { return s_; }
  INT width() const { return s_.width; }
  INT height() const { return s_.height; }
  size_t bytes() const { return static_cast<size_t>(s_.width) * s_.height * 4; }

  BgraPixel at(INT column, INT memoryRow) const {
    BgraPixel p;
    std::memcpy(&p, s_.pixels + (static_cast<size_t>(memoryRow) * s_.width + column) * 4, 4);
    return p;
  }
  // Picture row y counted from the top.
  BgraPixel atPicture(INT column, INT y) const { return at(column, s_.height - 1 - y); }
  void set(INT column, INT memoryRow, BgraPixel p) {
    std::memcpy(s_.pixels + (static_cast<size_t>(memoryRow) * s_.width + column) * 4, &p, 4);
  }
  void fill(BgraPixel p) {
    for (INT r = 0; r < s_.height; ++r)
      for (INT c = 0; c < s_.width; ++c) set(c, r, p);
  }
  std::vector<BYTE> snapshot() const { return std::vector<BYTE>(s_.pixels, s_.pixels + bytes()); }

 private:
  DibSurface s_;
};

}  // namespace rendertest
