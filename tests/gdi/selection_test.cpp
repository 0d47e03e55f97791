// Selection of bitmaps into memory DCs and deletion of objects: what SelectObject
// hands back, that a bitmap is in one DC at a time, that DeleteObject refuses what
// a DC still holds, and that stock objects are never deleted.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gdi/gdi_test_util.h"

using namespace gditest;

namespace {

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    dcA = CreateCompatibleDC(nullptr);
    dcB = CreateCompatibleDC(nullptr);
    stock = GetCurrentObject(dcA, OBJ_BITMAP);
    ASSERT_NE(dcA, nullptr);
    ASSERT_NE(dcB, nullptr);
    ASSERT_NE(stock, nullptr);
  }
  void TearDown() override {
    DeleteDC(dcA);
    DeleteDC(dcB);
  }
  HDC dcA = nullptr;
  HDC dcB = nullptr;
  HGDIOBJ stock = nullptr;
};

TEST_F(Selection, SelectObjectReturnsTheBitmapItReplaced) {
  HBITMAP first = MakeDib(2, 2);
  HBITMAP second = CreateBitmap(3, 3, 1, 16, nullptr);
  EXPECT_EQ(SelectObject(dcA, Obj(first)), stock);
  EXPECT_EQ(SelectObject(dcA, Obj(second)), Obj(first));
  EXPECT_EQ(SelectObject(dcA, stock), Obj(second));
  EXPECT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), stock);
  EXPECT_TRUE(DeleteObject(Obj(first)));
  EXPECT_TRUE(DeleteObject(Obj(second)));
}

TEST_F(Selection, SelectingTheHeldBitmapAgainChangesNothing) {
  HBITMAP bitmap = MakeDib(2, 2);
  ASSERT_EQ(SelectObject(dcA, Obj(bitmap)), stock);
  EXPECT_EQ(SelectObject(dcA, Obj(bitmap)), Obj(bitmap));
  EXPECT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), Obj(bitmap));
  // Still held once: one deselection frees it.
  SelectObject(dcA, stock);
  EXPECT_TRUE(DeleteObject(Obj(bitmap)));
}

// A bitmap is in one DC at a time: a second DC is refused with
// ERROR_INVALID_PARAMETER and keeps what it had.
TEST_F(Selection, ABitmapGoesIntoOneDcAtATime) {
  HBITMAP bitmap = MakeDib(2, 2);
  ASSERT_EQ(SelectObject(dcA, Obj(bitmap)), stock);
  SetLastError(kSentinelError);
  EXPECT_EQ(SelectObject(dcB, Obj(bitmap)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetCurrentObject(dcB, OBJ_BITMAP), stock);
  EXPECT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), Obj(bitmap));

  // Once the first DC lets go, the second may take it.
  EXPECT_EQ(SelectObject(dcA, stock), Obj(bitmap));
  EXPECT_EQ(SelectObject(dcB, Obj(bitmap)), stock);
  SelectObject(dcB, stock);
  DeleteObject(Obj(bitmap));
}

TEST_F(Selection, DeletingADcLetsGoOfItsBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = MakeDib(2, 2);
  ASSERT_NE(SelectObject(dc, Obj(bitmap)), nullptr);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(dcA, Obj(bitmap)), stock);
  SelectObject(dcA, stock);
  EXPECT_TRUE(DeleteObject(Obj(bitmap)));
}

// The stock bitmap sits in every new DC at once and can be selected back into
// any of them.
TEST_F(Selection, TheStockBitmapMayBeInManyDcs) {
  HBITMAP a = MakeDib(1, 1);
  HBITMAP b = MakeDib(1, 1);
  SelectObject(dcA, Obj(a));
  SelectObject(dcB, Obj(b));
  EXPECT_EQ(SelectObject(dcA, stock), Obj(a));
  EXPECT_EQ(SelectObject(dcB, stock), Obj(b));
  EXPECT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), stock);
  EXPECT_EQ(GetCurrentObject(dcB, OBJ_BITMAP), stock);
  DeleteObject(Obj(a));
  DeleteObject(Obj(b));
}

TEST_F(Selection, RefusesObjectsThatAreNotLive) {
  HBITMAP deleted = MakeDib(2, 2);
  ASSERT_TRUE(DeleteObject(Obj(deleted)));
  const struct {
    const char* what;
    HGDIOBJ object;
  } cases[] = {
      {"null", nullptr},
      {"deleted bitmap", Obj(deleted)},
      {"a DC", reinterpret_cast<HGDIOBJ>(dcB)},
      {"forged value", ForgedHandle()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_EQ(SelectObject(dcA, c.object), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), stock);
  }
}

// DeleteObject refuses a bitmap that a DC still holds (ERROR_INVALID_PARAMETER);
// the bitmap stays whole and usable.
TEST_F(Selection, DeleteObjectRefusesASelectedBitmap) {
  void* bits = nullptr;
  HBITMAP bitmap = MakeDib(3, 2, &bits);
  ASSERT_NE(SelectObject(dcA, Obj(bitmap)), nullptr);
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteObject(Obj(bitmap)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetObjectType(Obj(bitmap)), static_cast<DWORD>(OBJ_BITMAP));
  DIBSECTION ds;
  ASSERT_EQ(GetObjectW(Obj(bitmap), sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(ds.dsBm.bmBits, bits);

  SelectObject(dcA, stock);
  EXPECT_TRUE(DeleteObject(Obj(bitmap)));
}

TEST_F(Selection, ADeletedBitmapIsStaleForEveryCall) {
  HBITMAP bitmap = MakeDib(2, 2);
  ASSERT_TRUE(DeleteObject(Obj(bitmap)));
  BITMAP bm;
  SetLastError(kSentinelError);
  EXPECT_EQ(GetObjectType(Obj(bitmap)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetObjectW(Obj(bitmap), sizeof(bm), &bm), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteObject(Obj(bitmap)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Deleting a stock object succeeds and does nothing: it stays in use.
TEST_F(Selection, StockObjectsAreNeverDeleted) {
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BITMAP));
  HDC fresh = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(fresh, OBJ_BITMAP), stock);
  DeleteDC(fresh);
}

// Two threads race to select one bitmap into their own DCs: exactly one wins,
// however the calls interleave.
TEST_F(Selection, RacingSelectionsLetExactlyOneDcHoldTheBitmap) {
  for (int round = 0; round < 200; ++round) {
    HBITMAP bitmap = MakeDib(1, 1);
    std::atomic<int> winners{0};
    std::atomic<bool> go{false};
    auto contender = [&](HDC dc) {
      while (!go.load()) std::this_thread::yield();
      if (SelectObject(dc, Obj(bitmap)) != nullptr) ++winners;
    };
    std::thread a(contender, dcA);
    std::thread b(contender, dcB);
    go = true;
    a.join();
    b.join();
    ASSERT_EQ(winners.load(), 1) << "round " << round;
    SelectObject(dcA, stock);
    SelectObject(dcB, stock);
    ASSERT_TRUE(DeleteObject(Obj(bitmap)));
  }
}

// A delete racing a selection either deletes first (the select then fails) or
// loses (the delete then fails): the bitmap is never both gone and selected.
TEST_F(Selection, DeleteRacingSelectNeverLeavesADeletedBitmapSelected) {
  for (int round = 0; round < 200; ++round) {
    HBITMAP bitmap = MakeDib(1, 1);
    std::atomic<bool> go{false};
    HGDIOBJ selected = nullptr;
    BOOL deleted = FALSE;
    std::thread selector([&] {
      while (!go.load()) std::this_thread::yield();
      selected = SelectObject(dcA, Obj(bitmap));
    });
    std::thread deleter([&] {
      while (!go.load()) std::this_thread::yield();
      deleted = DeleteObject(Obj(bitmap));
    });
    go = true;
    selector.join();
    deleter.join();
    ASSERT_NE(selected != nullptr, deleted != FALSE) << "round " << round;
    if (selected) {
      ASSERT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), Obj(bitmap));
      SelectObject(dcA, stock);
      ASSERT_TRUE(DeleteObject(Obj(bitmap)));
    } else {
      ASSERT_EQ(GetCurrentObject(dcA, OBJ_BITMAP), stock);
    }
  }
}

}  // namespace
