// Memory device contexts: creation, deletion, their first bitmap, and the
// handle checks of the calls that take a DC.
#include <ceemu.h>
#include <gtest/gtest.h>

#include "gdi/gdi_test_util.h"

using namespace gditest;

namespace {

TEST(CreateCompatibleDC, WithoutReferenceMakesAMemoryDc) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(CreateCompatibleDC, FromALiveDcMakesAnotherMemoryDc) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(second)), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteDC(first));
}

// A reference DC must be a live DC: deleted DCs, bitmaps and forged values are
// refused with ERROR_INVALID_HANDLE.
TEST(CreateCompatibleDC, RefusesAReferenceThatIsNotALiveDc) {
  HDC deleted = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(deleted));
  HBITMAP bitmap = MakeDib(2, 2);
  const struct {
    const char* what;
    HDC reference;
  } cases[] = {
      {"deleted DC", deleted},
      {"bitmap", reinterpret_cast<HDC>(bitmap)},
      {"forged value", reinterpret_cast<HDC>(ForgedHandle())},
      {"invalid handle value", reinterpret_cast<HDC>(INVALID_HANDLE_VALUE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateCompatibleDC(c.reference), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  DeleteObject(Obj(bitmap));
}

TEST(CreateCompatibleDC, InjectedFaultFailsWithItsError) {
  CeInjectFault(CeFault::CreateCompatibleDC, 1, 1, ERROR_NOT_ENOUGH_MEMORY);
  HDC first = CreateCompatibleDC(nullptr);  // skipped
  SetLastError(kSentinelError);
  EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HDC after = CreateCompatibleDC(nullptr);  // the plan is used up
  EXPECT_NE(first, nullptr);
  EXPECT_NE(after, nullptr);
  CeClearFaults();
  DeleteDC(first);
  DeleteDC(after);
}

// A new memory DC holds a 1 x 1 monochrome bitmap; that is what SelectObject
// hands back when the first bitmap goes in.
TEST(MemoryDc, StartsWithAOneByOneMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ first = GetCurrentObject(dc, OBJ_BITMAP);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_BITMAP));
  BITMAP bm;
  ASSERT_EQ(GetObjectW(first, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmPlanes, 1);

  HBITMAP dib = MakeDib(4, 4);
  EXPECT_EQ(SelectObject(dc, Obj(dib)), first);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), Obj(dib));
  DeleteDC(dc);
  DeleteObject(Obj(dib));
}

TEST(MemoryDc, EveryNewDcStartsWithTheSameStockBitmap) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), GetCurrentObject(b, OBJ_BITMAP));
  DeleteDC(a);
  DeleteDC(b);
}

// GetCurrentObject knows bitmaps, brushes, pens and fonts; other types are
// refused with ERROR_INVALID_PARAMETER.
TEST(GetCurrentObject, RefusesTypesThatADcDoesNotHold) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (UINT type : {0u, static_cast<UINT>(OBJ_DC), static_cast<UINT>(OBJ_MEMDC), 99u}) {
    SCOPED_TRACE(type);
    SetLastError(kSentinelError);
    EXPECT_EQ(GetCurrentObject(dc, type), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  DeleteDC(dc);
}

// Every call that takes a DC refuses a handle that is not a live DC with
// ERROR_INVALID_HANDLE and no crash.
TEST(DcHandles, StaleAndForeignHandlesAreRefused) {
  HDC stale = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(stale));
  HBITMAP bitmap = MakeDib(2, 2);
  const struct {
    const char* what;
    HDC dc;
  } cases[] = {
      {"null", nullptr},
      {"deleted DC", stale},
      {"bitmap", reinterpret_cast<HDC>(bitmap)},
      {"forged value", reinterpret_cast<HDC>(ForgedHandle())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_FALSE(DeleteDC(c.dc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    SetLastError(kSentinelError);
    EXPECT_EQ(SelectObject(c.dc, Obj(bitmap)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    SetLastError(kSentinelError);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    SetLastError(kSentinelError);
    EXPECT_EQ(CreateCompatibleBitmap(c.dc, 4, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // The bitmap was never selected by any of those calls, so it can be deleted.
  EXPECT_TRUE(DeleteObject(Obj(bitmap)));
}

// A DC is not a graphics object: DeleteObject and GetObjectW refuse it, and
// CloseHandle does not close it.
TEST(DcHandles, ObjectCallsAndCloseHandleRefuseADc) {
  HDC dc = CreateCompatibleDC(nullptr);
  BYTE buffer[sizeof(DIBSECTION)];
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dc)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(dc), sizeof(buffer), buffer), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_FALSE(CloseHandle(dc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DeleteDC, ADeletedDcIsGoneForEveryCall) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(dc));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
