// The tick thread on the manual device clock: its period, and which passes render.
#include <atomic>
#include <optional>
#include <thread>

#include "item_host.h"

namespace itemtest {
namespace {

// The next sleep is what is left of the period after the pass's work; a pass of a
// whole period or more is followed by no sleep.
TEST(TickPeriodTest, SleepAfterAPass) {
  struct Case {
    DWORD elapsed, sleep;
  } cases[] = {{0, 1000}, {300, 700}, {999, 1}, {1000, 0}, {1200, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(TickSleepAfter(c.elapsed), c.sleep) << c.elapsed;
}

class TickThreadTest : public ItemHostTest {
 protected:
  void Load(const fixture::ClockContent& clock, DWORD showSecondHand) {
    WriteClock("Clock", clock);
    WriteSettings(u"Clock", 0, showSecondHand);
    ASSERT_NE(Initialize(), nullptr);
    ASSERT_EQ(QueryHeight(), 1);
    PlaceItem(0);
    Pump();
  }
  struct Snapshot {
    uint64_t base, seconds;
    SYSTEMTIME rendered;
  };
  Snapshot Take() {
    return {Checksum(g_item.baseBuffer), g_item.secondsBuffer.pixels ? Checksum(g_item.secondsBuffer) : 0,
            g_item.lastRenderTime};
  }
};

TEST_F(TickThreadTest, TheFirstSleepIsAWholePeriod) {
  Load(FiveLayerClock(), 1);
  ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
  std::vector<DWORD> log = CeClockSleepLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), 1000u);
}

TEST_F(TickThreadTest, WorkIsTakenOffTheNextSleep) {
  struct Case {
    DWORD work, sleep;
  } cases[] = {{300, 700}, {1000, 0}, {1200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.work << " ms of work");
    Load(FiveLayerClock(), 1);
    ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
    CeClockClearSleepLog();
    // The hook advances the clock inside the pass, between its start and end ticks.
    std::atomic<bool> armed{true};
    DWORD testThread = GetCurrentThreadId();
    CeClockSetLocalTimeHook([&armed, testThread, c] {
      if (GetCurrentThreadId() != testThread && armed.exchange(false)) CeClockAdvance(c.work);
    });
    CeClockAdvance(1000);
    // A sleep of 0 returns at once; the pass after it sleeps a whole period again.
    ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
    CeClockSetLocalTimeHook({});
    std::vector<DWORD> log = CeClockSleepLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), c.sleep);
    DestroyItem();
  }
}

TEST_F(TickThreadTest, ElapsedTimeIsRightAcrossTheTickCountersWrap) {
  SYSTEMTIME start = StartTime();
  // The pass starts 1000 ms in, 280 ms before the counter wraps, and takes 300 ms.
  ASSERT_TRUE(CeClockUseManual(&start, 0xFFFFFB00));
  Load(FiveLayerClock(), 1);
  ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
  CeClockClearSleepLog();
  std::atomic<bool> armed{true};
  DWORD testThread = GetCurrentThreadId();
  CeClockSetLocalTimeHook([&armed, testThread] {
    if (GetCurrentThreadId() != testThread && armed.exchange(false)) CeClockAdvance(300);
  });
  CeClockAdvance(1000);
  ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
  CeClockSetLocalTimeHook({});
  std::vector<DWORD> log = CeClockSleepLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), 700u) << "start tick before the wrap, end tick after it";
}

TEST_F(TickThreadTest, ANewSecondRedrawsOnlyTheSecondsPass) {
  Load(FiveLayerClock(), 1);
  Snapshot before = Take();
  TickOnce(1000);  // 14:45:31
  Snapshot after = Take();
  EXPECT_EQ(after.base, before.base);
  EXPECT_NE(after.seconds, before.seconds);
  EXPECT_EQ(after.rendered.wSecond, 31);
}

TEST_F(TickThreadTest, ANewMinuteRedrawsBothPasses) {
  Load(FiveLayerClock(), 1);
  Snapshot before = Take();
  TickOnce(30000);  // 14:46:00, a new minute and a new second
  Snapshot after = Take();
  EXPECT_NE(after.base, before.base);
  EXPECT_NE(after.seconds, before.seconds);
  EXPECT_EQ(after.rendered.wMinute, 46);
}

TEST_F(TickThreadTest, WithoutASecondsPassOnlyANewMinuteRenders) {
  Load(FiveLayerClock(), 0);
  ASSERT_EQ(g_item.secondsStart, 0);
  TickOnce(1000);
  EXPECT_EQ(g_item.lastRenderTime.wSecond, 30) << "a new second alone renders nothing";
  TickOnce(29000);
  EXPECT_EQ(g_item.lastRenderTime.wMinute, 46);
}

TEST_F(TickThreadTest, NothingRendersWhileARefreshIsPending) {
  Load(FiveLayerClock(), 1);
  SendMessageW(item_, WM_TODAYCUSTOM_CLEARCACHE, reinterpret_cast<WPARAM>(&listItem_), 0);
  TickOnce(60000);
  EXPECT_EQ(g_item.lastRenderTime.wMinute, 45);
  QueryHeight();
  TickOnce(1000);
  EXPECT_EQ(g_item.lastRenderTime.wMinute, 46) << "rendering resumes after the height query";
}

TEST_F(TickThreadTest, NothingRendersWhileAnotherWindowIsInFront) {
  Load(FiveLayerClock(), 1);
  HWND other = CreateWindowExW(0, u"ItemTestTodayHost", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  TickOnce(60000);
  EXPECT_EQ(g_item.lastRenderTime.wMinute, 45);
  SetForegroundWindow(host_);
  TickOnce(1000);
  EXPECT_EQ(g_item.lastRenderTime.wMinute, 46) << "back in front, a changed minute renders in full";
  DestroyWindow(other);
}

// Neither pass runs while a failure is shown, also when the failure came after the
// layer table, so that a seconds pass is known: the half-loaded clock is never drawn.
TEST_F(TickThreadTest, NothingRendersWhileALoadFailureIsShown) {
  fixture::ClockContent lastRecordDamaged = FiveLayerClock();
  lastRecordDamaged.layers.back().data = fixture::Bytes{0x78, 0x9C, 0xFF, 0xFF};
  struct Case {
    const char* what;
    std::optional<fixture::ClockContent> clock;
    DWORD code;
    INT secondsStart;
  } cases[] = {
      {"no clock file", std::nullopt, kErrorSettingsOrOpen, 0},
      {"last record damaged", lastRecordDamaged, kErrorReadFailure, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.clock) WriteClock("Clock", *c.clock);
    WriteSettings(c.clock ? u"Clock" : u"Missing", 0, 1);
    ASSERT_NE(Initialize(), nullptr);
    ASSERT_EQ(g_item.error.code, c.code);
    ASSERT_EQ(g_item.secondsStart, c.secondsStart);
    QueryHeight();
    TickOnce(1000);  // a new second
    EXPECT_EQ(g_item.lastRenderTime.wYear, 0) << "no seconds pass";
    TickOnce(60000);  // a new minute
    EXPECT_EQ(g_item.lastRenderTime.wYear, 0) << "no full render";
    DestroyItem();
    ResetItemState();
    DllMain(module_, DLL_PROCESS_DETACH, nullptr);
    DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
    SYSTEMTIME start = StartTime();
    ASSERT_TRUE(CeClockUseManual(&start, 0x1000));
  }
}

// The tick thread yields to the user-interface thread: it runs at the lowest priority.
TEST_F(TickThreadTest, TheTickThreadRunsAtTheLowestPriority) {
  Load(FiveLayerClock(), 1);
  ASSERT_NE(g_item.tickThread, nullptr);
  EXPECT_EQ(GetThreadPriority(g_item.tickThread), THREAD_PRIORITY_LOWEST);
}

// Only minute and second are compared: the same minute hours later is no new minute.
TEST_F(TickThreadTest, TheSameMinuteHoursLaterRendersOnlyTheSecondsPass) {
  Load(FiveLayerClock(), 1);
  Snapshot before = Take();
  TickOnce(3 * 3600 * 1000 + 5000);  // 17:45:35
  Snapshot after = Take();
  EXPECT_EQ(after.base, before.base) << "the hour and minute hands keep their old places";
  EXPECT_NE(after.seconds, before.seconds);
  EXPECT_EQ(after.rendered.wHour, 17);
}

// A stop during a sleep ends the thread after that sleep and one more pass.
TEST_F(TickThreadTest, AStopDuringASleepEndsAfterThatSleepAndOnePass) {
  Load(FiveLayerClock(), 1);
  ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
  std::atomic<int> passes{0};
  DWORD testThread = GetCurrentThreadId();
  CeClockSetLocalTimeHook([&passes, testThread] {
    if (GetCurrentThreadId() != testThread) ++passes;
  });
  std::atomic<bool> advanced{false};
  std::thread clock([&advanced] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    advanced = true;
    CeClockAdvance(1000);
  });
  DestroyWindow(item_);  // blocks until the tick thread has ended
  item_ = nullptr;
  EXPECT_TRUE(advanced.load()) << "the stop waited for the sleep to end";
  clock.join();
  CeClockSetLocalTimeHook({});
  // One pass: its own reading of the time and the seconds render's.
  EXPECT_EQ(passes.load(), 2);
}

// Ticks and paints together, for ThreadSanitizer: the tick thread renders every
// second while this thread paints, scrolls and queries heights.
TEST_F(TickThreadTest, TicksAndPaintsTogether) {
  Load(FiveLayerClock(), 1);
  std::atomic<bool> done{false};
  std::thread clock([&done] {
    for (int i = 0; i < 300 && !done; ++i) {
      CeClockWaitForSleepers(1, 1000);
      CeClockAdvance(i % 7 == 0 ? 60000 : 1000);
    }
    done = true;
  });
  int top = 0;
  while (!done) {
    Pump();
    InvalidateRect(item_, nullptr, TRUE);
    if (++top % 50 == 0) PlaceItem(top % 100);
    QueryHeight();
  }
  clock.join();
  Pump();
  EXPECT_GT(g_item.lastRenderTime.wHour * 60 + g_item.lastRenderTime.wMinute, 14 * 60 + 45);
}

}  // namespace
}  // namespace itemtest
