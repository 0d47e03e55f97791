// Bitmaps: DIB sections (layout, row order, memory, failed creation), device
// bitmaps, compatible bitmaps, and what GetObjectW and GetObjectType report.
#include <ceemu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "gdi/gdi_test_util.h"

using namespace gditest;

namespace {

void* const kBitsSentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A50));

// ---- DIB sections --------------------------------------------------------------

// The sign of the height chooses the row order: positive stores the bottom row
// first, negative the top row first. The header that GetObjectW reports keeps
// the sign; the BITMAP gives the height as a size.
TEST(CreateDIBSection, LayoutAndRowOrderAreReported) {
  const struct { LONG width, height; } cases[] = {{1, 1}, {7, 5}, {7, -5}, {480, 480}, {3, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    void* bits = nullptr;
    HBITMAP bitmap = MakeDib(c.width, c.height, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds;
    std::memset(&ds, 0xA5, sizeof(ds));
    ASSERT_EQ(GetObjectW(Obj(bitmap), sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    const LONG rows = c.height < 0 ? -c.height : c.height;
    EXPECT_EQ(ds.dsBm.bmType, 0);
    EXPECT_EQ(ds.dsBm.bmWidth, c.width);
    EXPECT_EQ(ds.dsBm.bmHeight, rows);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.width * 4);  // no padding at 32 bits
    EXPECT_EQ(ds.dsBm.bmPlanes, 1);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(ds.dsBmih.biWidth, c.width);
    EXPECT_EQ(ds.dsBmih.biHeight, c.height);
    EXPECT_EQ(ds.dsBmih.biPlanes, 1);
    EXPECT_EQ(ds.dsBmih.biBitCount, 32);
    EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.width * 4 * rows));
    EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 3780);
    EXPECT_EQ(ds.dsBmih.biYPelsPerMeter, 3780);
    EXPECT_EQ(ds.dshSection, nullptr);
    EXPECT_EQ(ds.dsOffset, 0u);
    DeleteObject(Obj(bitmap));
  }
}

// The pixel memory is the platform's, zero-filled, width x height x 4 bytes, and
// the caller may write all of it (the sanitizer builds catch a short block).
TEST(CreateDIBSection, PixelMemoryStartsZeroAndIsWholeWritable) {
  for (LONG height : {9, -9}) {
    void* bits = nullptr;
    HBITMAP bitmap = MakeDib(13, height, &bits);
    ASSERT_NE(bits, nullptr);
    auto* bytes = static_cast<BYTE*>(bits);
    const size_t size = 13 * 9 * 4;
    EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<long>(size));
    std::memset(bytes, 0xFF, size);
    EXPECT_EQ(bytes[size - 1], 0xFF);
    DeleteObject(Obj(bitmap));
  }
}

// A new section reads zero also where an earlier one of the same size lay and was
// written all over: small sections from the heap, large ones of pages of their own,
// and every size in between, one after another, as a clock's loads make and free
// them.
TEST(CreateDIBSection, ANewSectionReadsZeroWhereAnEarlierOneWasWritten) {
  const struct { LONG width, height; } sizes[] = {{13, 9}, {100, 100}, {127, 128}, {128, 128}, {240, 240},
                                                  {480, 480}, {481, 3}, {1, 70000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const size_t bytes = static_cast<size_t>(size.width) * size.height * 4;
    for (int round = 0; round < 3; ++round) {
      void* bits = nullptr;
      HBITMAP bitmap = MakeDib(size.width, size.height, &bits);
      ASSERT_NE(bits, nullptr);
      auto* pixels = static_cast<BYTE*>(bits);
      ASSERT_EQ(std::count(pixels, pixels + bytes, 0), static_cast<long>(bytes)) << "round " << round;
      std::memset(pixels, 0xC3, bytes);
      DeleteObject(Obj(bitmap));
    }
  }
}

// The memory of a large section comes back to the next section of its size. One
// byte left anywhere by the section before must be gone: at either end, around
// the 256-byte marks, around a sixteenth and the middle of the memory, and in a
// size that is no multiple of 256. A section left zero, handed out again, reads
// zero, and what is written into it then is gone in turn.
TEST(CreateDIBSection, ANewSectionReadsZeroWhereTheOneBeforeLeftASingleByte) {
  const struct { LONG width, height; } sizes[] = {{128, 128}, {240, 240}, {481, 35}};
  for (const auto& size : sizes) {
    const size_t bytes = static_cast<size_t>(size.width) * size.height * 4;
    const size_t probe = bytes / 16;
    const size_t places[] = {0,         1,         255,           256,           257,       probe - 1, probe,
                             probe + 1, bytes / 2, bytes / 2 + 3, bytes - 256,   bytes - 13, bytes - 2, bytes - 1};
    for (size_t place : places) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", byte " << place);
      for (BYTE value : {BYTE{0x01}, BYTE{0x80}}) {
        void* bits = nullptr;
        HBITMAP bitmap = MakeDib(size.width, size.height, &bits);
        ASSERT_NE(bits, nullptr);
        auto* pixels = static_cast<BYTE*>(bits);
        ASSERT_EQ(std::count(pixels, pixels + bytes, 0), static_cast<long>(bytes));
        pixels[place] = value;
        DeleteObject(Obj(bitmap));

        HBITMAP next = MakeDib(size.width, size.height, &bits);
        ASSERT_NE(bits, nullptr);
        pixels = static_cast<BYTE*>(bits);
        ASSERT_EQ(std::count(pixels, pixels + bytes, 0), static_cast<long>(bytes)) << "value " << int{value};
        DeleteObject(Obj(next));
        next = MakeDib(size.width, size.height, &bits);
        ASSERT_NE(bits, nullptr);
        pixels = static_cast<BYTE*>(bits);
        ASSERT_EQ(std::count(pixels, pixels + bytes, 0), static_cast<long>(bytes));
        std::memset(pixels + place, 0x5A, std::min<size_t>(bytes - place, 300));
        DeleteObject(Obj(next));
      }
    }
  }
}

TEST(CreateDIBSection, EachBitmapHasItsOwnMemory) {
  void* a = nullptr;
  void* b = nullptr;
  HBITMAP first = MakeDib(4, 4, &a);
  HBITMAP second = MakeDib(4, 4, &b);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::memset(a, 0x11, 64);
  EXPECT_EQ(static_cast<BYTE*>(b)[0], 0);
  EXPECT_EQ(static_cast<BYTE*>(b)[63], 0);
  DeleteObject(Obj(first));
  DeleteObject(Obj(second));
}

TEST(CreateDIBSection, AcceptsALiveDcAndANullBitsPointer) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info = DibInfo(2, 2);
  HBITMAP withDc = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(withDc, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(Obj(withDc), sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_NE(bm.bmBits, nullptr);
  DeleteObject(Obj(withDc));
  DeleteDC(dc);
}

// What is not offered, and sizes that are zero, absurd or whose byte count does
// not fit, fail with NULL, the error given, and *bits set to NULL.
TEST(CreateDIBSection, RefusedRequestsSetBitsToNull) {
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  const HANDLE someSection = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1000));
  struct Case {
    const char* what;
    std::function<void(BITMAPINFO&)> change;
    UINT usage;
    HANDLE section;
    HDC dc;
    DWORD error;
  };
  auto none = [](BITMAPINFO&) {};
  const Case cases[] = {
      {"zero width", [](BITMAPINFO& i) { i.bmiHeader.biWidth = 0; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"negative width", [](BITMAPINFO& i) { i.bmiHeader.biWidth = -4; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"zero height", [](BITMAPINFO& i) { i.bmiHeader.biHeight = 0; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"most negative height", [](BITMAPINFO& i) { i.bmiHeader.biHeight = INT32_MIN; }, DIB_RGB_COLORS, nullptr,
       nullptr, ERROR_INVALID_PARAMETER},
      {"24 bits", [](BITMAPINFO& i) { i.bmiHeader.biBitCount = 24; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"16 bits", [](BITMAPINFO& i) { i.bmiHeader.biBitCount = 16; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"1 bit", [](BITMAPINFO& i) { i.bmiHeader.biBitCount = 1; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"bit fields", [](BITMAPINFO& i) { i.bmiHeader.biCompression = BI_BITFIELDS; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"two planes", [](BITMAPINFO& i) { i.bmiHeader.biPlanes = 2; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"short header", [](BITMAPINFO& i) { i.bmiHeader.biSize = 12; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"palette colours", none, DIB_PAL_COLORS, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {"file-mapping section", none, DIB_RGB_COLORS, someSection, nullptr, ERROR_INVALID_PARAMETER},
      {"row bytes overflow", [](BITMAPINFO& i) { i.bmiHeader.biWidth = INT32_MAX; }, DIB_RGB_COLORS, nullptr, nullptr,
       ERROR_INVALID_PARAMETER},
      {"byte count beyond 32 bits",
       [](BITMAPINFO& i) {
         i.bmiHeader.biWidth = 40000;
         i.bmiHeader.biHeight = 40000;
       },
       DIB_RGB_COLORS, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {"more memory than the device has",
       [](BITMAPINFO& i) {
         i.bmiHeader.biWidth = 20000;
         i.bmiHeader.biHeight = -20000;
       },
       DIB_RGB_COLORS, nullptr, nullptr, ERROR_NOT_ENOUGH_MEMORY},
      {"deleted DC", none, DIB_RGB_COLORS, nullptr, stale, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BITMAPINFO info = DibInfo(8, 8);
    c.change(info);
    void* bits = kBitsSentinel;
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateDIBSection(c.dc, &info, c.usage, &bits, c.section, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(bits, nullptr);
  }
  void* bits = kBitsSentinel;
  SetLastError(kSentinelError);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(bits, nullptr);
}

TEST(CreateDIBSection, InjectedFaultFailsWithItsErrorAndNullBits) {
  CeInjectFault(CeFault::CreateDIBSection, 0, 1, ERROR_OUTOFMEMORY);
  BITMAPINFO info = DibInfo(4, 4);
  void* bits = kBitsSentinel;
  SetLastError(kSentinelError);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
  EXPECT_EQ(bits, nullptr);
  HBITMAP next = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_NE(next, nullptr);
  EXPECT_NE(bits, nullptr);
  CeClearFaults();
  DeleteObject(Obj(next));
}

// ---- Device bitmaps ------------------------------------------------------------

// Device bitmaps come in 1, 16 (5-6-5, the screen's format) and 32 bits with one
// plane; rows are padded to whole 16-bit words. Initial bits, when given, are
// read in that layout and no further (the buffers here are exactly that long).
TEST(CreateBitmap, OfferedFormatsAndTheirRows) {
  const struct {
    int width, height;
    UINT bits;
    LONG rowBytes;
  } cases[] = {
      {1, 1, 1, 2}, {16, 2, 1, 2}, {17, 3, 1, 4}, {3, 5, 16, 6}, {240, 320, 16, 480}, {3, 2, 32, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bits);
    std::vector<BYTE> initial(static_cast<size_t>(c.rowBytes) * c.height, 0x3C);
    for (const void* bits : {static_cast<const void*>(nullptr), static_cast<const void*>(initial.data())}) {
      HBITMAP bitmap = CreateBitmap(c.width, c.height, 1, c.bits, bits);
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(GetObjectType(Obj(bitmap)), static_cast<DWORD>(OBJ_BITMAP));
      EXPECT_EQ(GetObjectW(Obj(bitmap), 0, nullptr), static_cast<int>(sizeof(BITMAP)));
      BITMAP bm;
      ASSERT_EQ(GetObjectW(Obj(bitmap), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
      EXPECT_EQ(bm.bmWidth, c.width);
      EXPECT_EQ(bm.bmHeight, c.height);
      EXPECT_EQ(bm.bmWidthBytes, c.rowBytes);
      EXPECT_EQ(bm.bmPlanes, 1);
      EXPECT_EQ(bm.bmBitsPixel, c.bits);
      EXPECT_EQ(bm.bmBits, nullptr);  // a device bitmap's memory is not shown
      EXPECT_TRUE(DeleteObject(Obj(bitmap)));
    }
  }
}

TEST(CreateBitmap, RefusesFormatsThatAreNotOffered) {
  const struct {
    int width, height;
    UINT planes, bits;
  } cases[] = {
      {4, 4, 0, 16}, {4, 4, 2, 16},  {4, 4, 1, 0},   {4, 4, 1, 8},        {4, 4, 1, 24},
      {4, 4, 1, 4},  {-1, 4, 1, 16}, {4, -1, 1, 16}, {INT_MAX, 1, 1, 32}, {40000, 40000, 1, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.planes << " planes at " << c.bits);
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateBitmap(c.width, c.height, c.planes, c.bits, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// A zero width or height gives a 1 x 1 monochrome bitmap of the caller's own,
// which it may delete like any other.
TEST(CreateBitmap, ZeroSizeGivesAOneByOneMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
  const struct { int width, height; } cases[] = {{0, 0}, {0, 5}, {5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    for (HBITMAP bitmap :
         {CreateBitmap(c.width, c.height, 1, 16, nullptr), CreateCompatibleBitmap(dc, c.width, c.height)}) {
      ASSERT_NE(bitmap, nullptr);
      EXPECT_NE(Obj(bitmap), stock);
      BITMAP bm;
      ASSERT_EQ(GetObjectW(Obj(bitmap), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
      EXPECT_EQ(bm.bmWidth, 1);
      EXPECT_EQ(bm.bmHeight, 1);
      EXPECT_EQ(bm.bmBitsPixel, 1);
      EXPECT_TRUE(DeleteObject(Obj(bitmap)));
      SetLastError(kSentinelError);
      EXPECT_EQ(GetObjectType(Obj(bitmap)), 0u);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
  }
  DeleteDC(dc);
}

// ---- Compatible bitmaps --------------------------------------------------------

struct Reported {
  int size;  // what GetObjectW reports it would write
  DIBSECTION ds;
};
Reported Report(HBITMAP bitmap) {
  Reported d;
  std::memset(&d.ds, 0, sizeof(d.ds));
  d.size = GetObjectW(Obj(bitmap), 0, nullptr);
  GetObjectW(Obj(bitmap), sizeof(d.ds), &d.ds);
  return d;
}

// A memory DC makes bitmaps like the one it holds: monochrome while it holds its
// first bitmap, the held device bitmap's depth, or a DIB section of the same row
// order.
TEST(CreateCompatibleBitmap, FollowsTheBitmapTheMemoryDcHolds) {
  HBITMAP held16 = CreateBitmap(2, 2, 1, 16, nullptr);
  HBITMAP held32 = CreateBitmap(2, 2, 1, 32, nullptr);
  HBITMAP bottomUp = MakeDib(2, 2);
  HBITMAP topDown = MakeDib(2, -2);
  const struct {
    const char* what;
    HBITMAP held;  // null: the DC's first bitmap
    int bits;
    bool dibSection;
    LONG heightSign;
  } cases[] = {
      {"first bitmap", nullptr, 1, false, 1},         {"16-bit device bitmap", held16, 16, false, 1},
      {"32-bit device bitmap", held32, 32, false, 1}, {"bottom-up DIB", bottomUp, 32, true, 1},
      {"top-down DIB", topDown, 32, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HDC dc = CreateCompatibleDC(nullptr);
    if (c.held) {
      ASSERT_NE(SelectObject(dc, Obj(c.held)), nullptr);
    }
    HBITMAP made = CreateCompatibleBitmap(dc, 5, 3);
    ASSERT_NE(made, nullptr);
    Reported d = Report(made);
    EXPECT_EQ(d.size, static_cast<int>(c.dibSection ? sizeof(DIBSECTION) : sizeof(BITMAP)));
    EXPECT_EQ(d.ds.dsBm.bmWidth, 5);
    EXPECT_EQ(d.ds.dsBm.bmHeight, 3);
    EXPECT_EQ(d.ds.dsBm.bmBitsPixel, c.bits);
    if (c.dibSection) {
      EXPECT_NE(d.ds.dsBm.bmBits, nullptr);
      EXPECT_EQ(d.ds.dsBmih.biHeight, 3 * c.heightSign);
      EXPECT_EQ(d.ds.dsBmih.biSizeImage, 5u * 3u * 4u);
    }
    // The new bitmap is free: it can go into another DC at once.
    HDC other = CreateCompatibleDC(dc);
    EXPECT_NE(SelectObject(other, Obj(made)), nullptr);
    DeleteDC(other);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(Obj(made)));
  }
  for (HBITMAP b : {held16, held32, bottomUp, topDown}) EXPECT_TRUE(DeleteObject(Obj(b)));
}

TEST(CreateCompatibleBitmap, RefusesNegativeSizes) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (auto size : {std::pair{-1, 4}, std::pair{4, -1}}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateCompatibleBitmap(dc, size.first, size.second), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  DeleteDC(dc);
}

// ---- GetObjectW and GetObjectType ---------------------------------------------

// A null buffer asks for the size; a buffer smaller than a BITMAP is refused
// untouched; a DIB section asked for with a BITMAP-sized buffer writes only the
// BITMAP.
TEST(GetObjectW, WritesNoMoreThanItReports) {
  HBITMAP dib = MakeDib(3, 3);
  HBITMAP device = CreateBitmap(3, 3, 1, 16, nullptr);
  EXPECT_EQ(GetObjectW(Obj(dib), 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(GetObjectW(Obj(device), 0, nullptr), static_cast<int>(sizeof(BITMAP)));

  for (HBITMAP bitmap : {dib, device}) {
    for (int size : {-1, 0, 1, static_cast<int>(sizeof(BITMAP)) - 1}) {
      SCOPED_TRACE(size);
      std::vector<BYTE> buffer(sizeof(DIBSECTION) + 8, 0xCD);
      SetLastError(kSentinelError);
      EXPECT_EQ(GetObjectW(Obj(bitmap), size, buffer.data()), 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xCD), static_cast<long>(buffer.size()));
    }
  }

  std::vector<BYTE> buffer(sizeof(DIBSECTION) + 8, 0xCD);
  EXPECT_EQ(GetObjectW(Obj(dib), sizeof(DIBSECTION) - 1, buffer.data()), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(std::count(buffer.begin() + sizeof(BITMAP), buffer.end(), 0xCD),
            static_cast<long>(buffer.size() - sizeof(BITMAP)));
  BITMAP bm;
  std::memcpy(&bm, buffer.data(), sizeof(bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_NE(bm.bmBits, nullptr);

  std::fill(buffer.begin(), buffer.end(), 0xCD);
  EXPECT_EQ(GetObjectW(Obj(dib), static_cast<int>(buffer.size()), buffer.data()), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(std::count(buffer.begin() + sizeof(DIBSECTION), buffer.end(), 0xCD), 8);
  DeleteObject(Obj(dib));
  DeleteObject(Obj(device));
}

// Handles of other kinds (here a semaphore) are refused by every object call.
TEST(GetObjectType, RefusesWhatIsNotAGraphicsObject) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(nullptr), ForgedHandle(), reinterpret_cast<HGDIOBJ>(INVALID_HANDLE_VALUE),
                         reinterpret_cast<HGDIOBJ>(semaphore)}) {
    BITMAP bm;
    SetLastError(kSentinelError);
    EXPECT_EQ(GetObjectType(object), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(GetObjectW(object, sizeof(bm), &bm), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_FALSE(DeleteObject(object));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // The semaphore is untouched by all of that.
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(CloseHandle(semaphore));
}

}  // namespace
