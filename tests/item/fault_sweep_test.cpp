// Every platform call the item makes from InitializeCustomItem to its first frame,
// failed one at a time: the Nth call of a kind, N = 0, 1, 2, ..., until the fault no
// longer fires. At each step the failure shows (no window, or the error panel in
// its colour) and, once the window and the module's clock are gone, nothing is
// left: graphics objects, local memory and the clock file are back as they were.
#include "item_host.h"

namespace itemtest {
namespace {

constexpr DWORD kInjectedError = 0x2A2A;

struct LiveObjects {
  unsigned memoryDcs, bitmaps, brushes, localBlocks;
  bool operator==(const LiveObjects&) const = default;
};

LiveObjects CountLiveObjects() {
  CeGdiStats gdi = CeGdiStatistics();
  return {gdi.memoryDcs, gdi.bitmaps, gdi.brushes, CeLocalMemoryStatistics().blocks};
}

std::ostream& operator<<(std::ostream& out, const LiveObjects& live) {
  return out << live.memoryDcs << " memory DCs, " << live.bitmaps << " bitmaps, " << live.brushes << " brushes, "
             << live.localBlocks << " local blocks";
}

class ItemFaultSweepTest : public ItemHostTest {
 protected:
  bool ClockFileIsFree() {
    HANDLE file = CreateFileW(u"\\Windows\\Five.clv", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  // The item as the module finds it on a fresh load, with no clock held.
  void Unload() {
    DestroyItem();
    DllMain(module_, DLL_PROCESS_DETACH, nullptr);
    ResetItemState();
    ASSERT_TRUE(DllMain(module_, DLL_PROCESS_ATTACH, nullptr));
  }

  // Returns the number of calls of the kind that the road to the first frame makes.
  unsigned Sweep(CeFault fault) {
    unsigned n = 0;
    for (; n < 400; ++n) {
      SCOPED_TRACE(testing::Message() << "call " << n << " fails");
      const LiveObjects before = CountLiveObjects();
      CeInjectFault(fault, n, 1, kInjectedError);
      HWND window = Initialize();
      const unsigned fired = CeFaultsFired(fault);
      CeClearFaults();
      if (window != nullptr) {
        QueryHeight();
        PlaceItem(20);
        Pump();
      }
      if (fired == 0) {
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(g_item.error.code, 0u);
        EXPECT_NE(g_item.lastRenderTime.wYear, 0) << "the first frame was rendered";
      } else if (window != nullptr) {
        // The load failed: its panel is on the screen in its colour.
        EXPECT_NE(g_item.error.code, 0u) << "a failed call must show";
        COLORREF fill = g_item.error.code;
        COLORREF shown = ScreenPixel(235, 25);
        EXPECT_NEAR(GetRValue(shown), GetRValue(fill), 8);
        EXPECT_NEAR(GetGValue(shown), GetGValue(fill), 8);
        EXPECT_NEAR(GetBValue(shown), GetBValue(fill), 8);
      }
      EXPECT_TRUE(ClockFileIsFree()) << "the clock file is closed";
      Unload();
      EXPECT_EQ(CountLiveObjects(), before) << "the item's end leaves nothing behind";
      if (fired == 0) break;
    }
    return n;
  }
};

TEST_F(ItemFaultSweepTest, EachFailedCallOnTheRoadToTheFirstFrameShowsAndLeaksNothing) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 1);
  struct Case {
    const char* name;
    CeFault fault;
    unsigned calls;
  } cases[] = {
      {"CreateSemaphoreW", CeFault::CreateSemaphoreW, 1},
      {"CreateThread", CeFault::CreateThread, 1},
      // Magic, format, count, width, height, five per table entry, two per record.
      {"ReadFile", CeFault::ReadFile, 2 + 3 + 5 * 5 + 2 * 5},
      {"SetFilePointer", CeFault::SetFilePointer, 3 * 5},
      {"LocalAlloc", CeFault::LocalAlloc, 5},  // one buffer per record
      // Five layer images, the base and seconds buffers.
      {"CreateDIBSection", CeFault::CreateDIBSection, 5 + 2},
      // The same, and the back buffer.
      {"CreateCompatibleDC", CeFault::CreateCompatibleDC, 5 + 2 + 1},
      // The back buffer's 16-bit bitmap.
      {"CreateBitmap", CeFault::CreateBitmap, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sweep(c.fault), c.calls) << "calls of the kind before the first frame";
  }
}

// Without its lock or its tick thread the item makes no window at all.
TEST_F(ItemFaultSweepTest, WithoutTheLockOrTheTickThreadThereIsNoWindow) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 1);
  for (CeFault fault : {CeFault::CreateSemaphoreW, CeFault::CreateThread}) {
    CeInjectFault(fault, 0, 1, kInjectedError);
    EXPECT_EQ(Initialize(), nullptr);
    EXPECT_EQ(CeFaultsFired(fault), 1u);
    CeClearFaults();
    EXPECT_EQ(g_item.tickThread, nullptr);
    Unload();
  }
}

}  // namespace
}  // namespace itemtest
