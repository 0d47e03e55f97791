// Timers on the device clock: with the manual clock a timer fires exactly when
// the clock has been advanced past its period, once per period taken.
#include "user/user_test_util.h"

namespace usertest {
namespace {

class TimerTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    UseClockFrom(1000);
    window_ = Make(WS_POPUP, 0, 0, 10, 10);
    Pump();
  }
  void UseClockFrom(DWORD tickOrigin) {
    SYSTEMTIME start = {2024, 6, 6, 1, 12, 0, 0, 0};
    ASSERT_TRUE(CeClockUseManual(&start, tickOrigin));
  }
  // The WM_TIMER ids taken now, in order.
  std::vector<WPARAM> TakeTimers() {
    std::vector<WPARAM> ids;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      ids.push_back(msg.wParam);
      if (ids.size() > 20) break;
    }
    return ids;
  }
  HWND window_ = nullptr;
};

TEST_F(TimerTest, ATimerFiresWhenItsPeriodHasPassedOnTheDeviceClock) {
  ASSERT_EQ(SetTimer(window_, 5, 1000, nullptr), 5u);
  struct Step {
    DWORD advance;
    std::vector<WPARAM> fired;
  } steps[] = {
      {0, {}}, {999, {}}, {1, {5}}, {0, {}},  // taken: the next period starts now
      {999, {}}, {1, {5}},
      // Late by several periods: one message, not one per period.
      {5000, {5}},
  };
  for (const Step& step : steps) {
    CeClockAdvance(step.advance);
    EXPECT_EQ(TakeTimers(), step.fired) << "after advancing " << step.advance;
  }
  MSG msg;
  CeClockAdvance(1000);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, window_);
  EXPECT_EQ(msg.lParam, 0);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "peeking leaves it due";
}

TEST_F(TimerTest, IdsArePerWindowAndSettingAnIdAgainRestartsIt) {
  HWND other = Make(WS_POPUP, 0, 0, 10, 10);
  SetTimer(window_, 1, 100, nullptr);
  SetTimer(other, 1, 300, nullptr);
  SetTimer(window_, 2, 200, nullptr);
  CeClockAdvance(50);
  SetTimer(window_, 1, 100, nullptr);  // restarted: now due at 150
  struct Step {
    DWORD advance;
    std::vector<std::pair<HWND, WPARAM>> fired;
  } steps[] = {
      {50, {}},
      {50, {{window_, 1}}},
      {100, {{window_, 2}, {window_, 1}}},
      {100, {{other, 1}, {window_, 1}}},  // timer 2's next period ends at 450
  };
  for (const Step& step : steps) {
    CeClockAdvance(step.advance);
    std::vector<std::pair<HWND, WPARAM>> fired;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) && fired.size() < 10)
      fired.emplace_back(msg.hwnd, msg.wParam);
    std::sort(fired.begin(), fired.end());
    auto expected = step.fired;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fired, expected) << "after advancing " << step.advance;
  }
}

TEST_F(TimerTest, KillTimerStopsItAndRefusesTimersThatDoNotExist) {
  SetTimer(window_, 3, 100, nullptr);
  ASSERT_TRUE(KillTimer(window_, 3));
  CeClockAdvance(500);
  EXPECT_TRUE(TakeTimers().empty());
  SetLastError(kSentinelError);
  EXPECT_FALSE(KillTimer(window_, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TimerTest, DestroyingTheWindowEndsItsTimers) {
  SetTimer(window_, 1, 100, nullptr);
  DestroyWindow(window_);
  CeClockAdvance(500);
  EXPECT_TRUE(TakeTimers().empty());
}

TEST_F(TimerTest, ThreadTimersGetIdsOfTheirOwn) {
  UINT_PTR first = SetTimer(nullptr, 0, 100, nullptr);
  UINT_PTR second = SetTimer(nullptr, 0, 100, nullptr);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  CeClockAdvance(100);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  KillTimer(nullptr, first);
  KillTimer(nullptr, second);
}

TEST_F(TimerTest, PeriodsAreMeasuredAcrossTheTickCountersWrap) {
  UseClockFrom(0xFFFFFFFFu - 499);  // wraps 500 ms from now
  SetTimer(window_, 9, 1000, nullptr);
  CeClockAdvance(999);
  EXPECT_TRUE(TakeTimers().empty());
  CeClockAdvance(1);
  EXPECT_EQ(TakeTimers(), std::vector<WPARAM>{9});
}

// The window's thread sleeps in GetMessageW; advancing the clock wakes it for the
// timer without any other message.
TEST_F(TimerTest, GetMessageWakesForADueTimer) {
  WindowThread owner;
  HWND theirs = nullptr;
  owner.Call([&] {
    theirs = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(theirs, 4, 1000, nullptr);
  });
  CeClockAdvance(1000);
  EXPECT_TRUE(WaitUntil([&] { return CeMessageCount(theirs, WM_TIMER) == 1; }));
  EXPECT_EQ(Recorder::Instance().Of(theirs, WM_TIMER)[0].threadId, owner.threadId());
}

}  // namespace
}  // namespace usertest
