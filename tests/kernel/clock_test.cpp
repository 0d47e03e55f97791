// The device clock: a manual clock drives Sleep, GetTickCount and GetLocalTime
// with no real waiting; fixed and running-from clocks; the sleep log and the
// local-time hook; real time by default.
#include <time.h>

#include <chrono>
#include <thread>

#include "kernel/kernel_test_util.h"

namespace kerneltest {
namespace {

using ManualClock = DeviceClockTest;
using OtherClocks = DeviceClockTest;

const SYSTEMTIME kNoon = MakeTime(2024, 6, 1, 12, 0, 0, 0);  // a Saturday

TEST_F(ManualClock, LongSleepEndsPromptlyOnceAdvancedThatFarAndNotBefore) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  std::atomic<bool> woke{false};
  auto realStart = std::chrono::steady_clock::now();
  TestThread sleeper([&] {
    Sleep(60000);
    woke = true;
    return 0u;
  });
  ASSERT_TRUE(sleeper.handle());
  ASSERT_TRUE(CeClockWaitForSleepers(1, 10000));

  CeClockAdvance(30000);
  CeClockAdvance(29999);
  EXPECT_TRUE(CeClockWaitForSleepers(1, 0)) << "59999 ms of a 60000 ms sleep ended it";
  EXPECT_FALSE(sleeper.EndsWithin(50));
  EXPECT_FALSE(woke);

  CeClockAdvance(1);
  EXPECT_TRUE(sleeper.EndsWithin(10000));
  EXPECT_TRUE(woke);
  EXPECT_FALSE(CeClockWaitForSleepers(1, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(30)) << "the sleep waited in real time";
}

TEST_F(ManualClock, SleepOfZeroReturnsAtOnce) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  Sleep(0);  // on this thread: would hang the test if it waited for the clock
  EXPECT_EQ(GetTickCount(), 0u);
}

TEST_F(ManualClock, SleepsEndInTheOrderOfTheirEnds) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  std::atomic<int> endedOrder[3] = {{0}, {0}, {0}};
  std::atomic<int> ended{0};
  const DWORD lengths[3] = {300, 100, 200};
  std::vector<std::unique_ptr<TestThread>> sleepers;
  for (int i = 0; i < 3; ++i) {
    sleepers.push_back(std::make_unique<TestThread>([&, i] {
      Sleep(lengths[i]);
      endedOrder[i] = ++ended;
      return 0u;
    }));
    ASSERT_TRUE(sleepers.back()->handle());
  }
  ASSERT_TRUE(CeClockWaitForSleepers(3, 10000));
  struct Step {
    DWORD advance;
    unsigned stillAsleep;
    int whoEnds;  // index of the sleeper that ends at this step
  } steps[] = {{100, 2, 1}, {100, 1, 2}, {100, 0, 0}};
  for (const Step& step : steps) {
    CeClockAdvance(step.advance);
    EXPECT_TRUE(sleepers[step.whoEnds]->EndsWithin(10000)) << "sleeper " << step.whoEnds;
    EXPECT_TRUE(CeClockWaitForSleepers(step.stillAsleep, 0));
    EXPECT_FALSE(CeClockWaitForSleepers(step.stillAsleep + 1, 0));
  }
  EXPECT_EQ(endedOrder[1].load(), 1);
  EXPECT_EQ(endedOrder[2].load(), 2);
  EXPECT_EQ(endedOrder[0].load(), 3);
}

// Lets a test's sleepers end when it leaves early, before their threads are
// waited for: the stop flag is raised and the clock turned real, which wakes every
// sleep and ends what is left of it in real time.
class EndSleepsOnExit {
 public:
  explicit EndSleepsOnExit(std::atomic<bool>* stop = nullptr) : stop_(stop) {}
  ~EndSleepsOnExit() {
    if (stop_) *stop_ = true;
    CeClockUseReal();
  }
  EndSleepsOnExit(const EndSleepsOnExit&) = delete;
  EndSleepsOnExit& operator=(const EndSleepsOnExit&) = delete;

 private:
  std::atomic<bool>* stop_;
};

// The host's round, many times over: the ticker sleeps a second, the driver waits
// for it to sleep and moves the clock on. Every second ends exactly one sleep, at
// its own device time, and the ticker is back asleep before the driver gives up
// waiting: a wake lost or given too early shows here.
TEST_F(ManualClock, EachSecondEndsOneSleepAtItsOwnTime) {
  constexpr int kSeconds = 2000;
  constexpr DWORD kOrigin = 0x1000;
  ASSERT_TRUE(CeClockUseManual(&kNoon, kOrigin));
  std::vector<DWORD> wokeAt;
  wokeAt.reserve(kSeconds);
  std::atomic<bool> stop{false};
  TestThread ticker([&] {
    for (int pass = 0; pass < kSeconds && !stop; ++pass) {
      Sleep(1000);
      wokeAt.push_back(GetTickCount());  // read by the driver only once the ticker sleeps again
    }
    return 0u;
  });
  ASSERT_TRUE(ticker.handle());
  EndSleepsOnExit endSleeps(&stop);
  for (int second = 0; second < kSeconds; ++second) {
    ASSERT_TRUE(CeClockWaitForSleepers(1, 10000)) << "the ticker did not sleep again after second " << second;
    ASSERT_EQ(wokeAt.size(), static_cast<size_t>(second)) << "a sleep ended before its second came";
    if (second > 0) {
      ASSERT_EQ(wokeAt.back(), kOrigin + 1000u * static_cast<DWORD>(second));
    }
    CeClockAdvance(999);
    CeClockAdvance(1);
  }
  ASSERT_TRUE(ticker.EndsWithin(10000));
  ASSERT_EQ(wokeAt.size(), static_cast<size_t>(kSeconds));
  EXPECT_EQ(wokeAt.back(), kOrigin + 1000u * kSeconds);
}

// A wait for two sleepers is not ended by the first, and is by the second.
TEST_F(ManualClock, AWaitForSleepersEndsWhenEnoughOfThemSleep) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  auto sleepASecond = [] {
    Sleep(1000);
    return 0u;
  };
  std::unique_ptr<TestThread> waiter, first, second;
  EndSleepsOnExit endSleeps;
  std::atomic<int> waitEnded{0};  // 0 running, 1 enough, 2 timed out
  waiter = std::make_unique<TestThread>([&] {
    waitEnded = CeClockWaitForSleepers(2, 10000) ? 1 : 2;
    return 0u;
  });
  ASSERT_TRUE(waiter->handle());
  first = std::make_unique<TestThread>(sleepASecond);
  ASSERT_TRUE(first->handle());
  ASSERT_TRUE(CeClockWaitForSleepers(1, 10000));
  EXPECT_FALSE(waiter->EndsWithin(30)) << "one sleeper ended a wait for two";
  second = std::make_unique<TestThread>(sleepASecond);
  ASSERT_TRUE(second->handle());
  EXPECT_TRUE(waiter->EndsWithin(10000));
  EXPECT_EQ(waitEnded.load(), 1) << "the second sleeper did not wake the wait";
  CeClockAdvance(1000);
  EXPECT_TRUE(first->EndsWithin(10000));
  EXPECT_TRUE(second->EndsWithin(10000));
}

TEST_F(ManualClock, TickCountStartsAtTheOriginAndWrapsAt32Bits) {
  struct Step {
    DWORD advance;
    DWORD expected;
  } steps[] = {
      {0, 0xFFFFFF00u}, {0xFF, 0xFFFFFFFFu}, {1, 0}, {0x100, 0x100}, {0xFFFFFFFFu, 0xFF},
  };
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0xFFFFFF00u));
  DWORD start = GetTickCount();
  uint64_t total = 0;
  for (const Step& step : steps) {
    CeClockAdvance(step.advance);
    total += step.advance;
    EXPECT_EQ(GetTickCount(), step.expected) << "after " << total << " ms";
    EXPECT_EQ(GetTickCount() - start, static_cast<DWORD>(total)) << "elapsed across the wrap";
  }
}

TEST_F(ManualClock, TimeStandsStillUntilAdvanced) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 5));
  SYSTEMTIME first{}, second{};
  GetLocalTime(&first);
  Sleep(0);
  GetLocalTime(&second);
  EXPECT_TRUE(SameTime(first, second)) << Show(first) << " then " << Show(second);
  EXPECT_TRUE(SameTime(first, MakeTime(2024, 6, 1, 12, 0, 0, 0, 6))) << Show(first);
  EXPECT_EQ(GetTickCount(), 5u);
}

TEST_F(ManualClock, LocalTimeCarriesIntoEveryField) {
  struct Case {
    SYSTEMTIME start;
    uint64_t advance;
    SYSTEMTIME expected;  // with the day of the week, 0 = Sunday
  } cases[] = {
      {MakeTime(2024, 3, 15, 10, 0, 0, 500), 500, MakeTime(2024, 3, 15, 10, 0, 1, 0, 5)},
      {MakeTime(2024, 3, 15, 10, 0, 59, 999), 1, MakeTime(2024, 3, 15, 10, 1, 0, 0, 5)},
      {MakeTime(2024, 3, 15, 10, 59, 59, 0), 1000, MakeTime(2024, 3, 15, 11, 0, 0, 0, 5)},
      {MakeTime(2024, 3, 15, 23, 59, 59, 999), 1, MakeTime(2024, 3, 16, 0, 0, 0, 0, 6)},
      {MakeTime(2024, 4, 30, 23, 59, 59, 999), 1, MakeTime(2024, 5, 1, 0, 0, 0, 0, 3)},
      {MakeTime(2024, 2, 28, 23, 59, 59, 999), 1, MakeTime(2024, 2, 29, 0, 0, 0, 0, 4)},
      {MakeTime(2023, 2, 28, 23, 59, 59, 999), 1, MakeTime(2023, 3, 1, 0, 0, 0, 0, 3)},
      {MakeTime(2100, 2, 28, 23, 59, 59, 999), 1, MakeTime(2100, 3, 1, 0, 0, 0, 0, 1)},
      {MakeTime(2000, 2, 28, 23, 59, 59, 999), 1, MakeTime(2000, 2, 29, 0, 0, 0, 0, 2)},
      {MakeTime(2023, 12, 31, 23, 59, 59, 999), 1, MakeTime(2024, 1, 1, 0, 0, 0, 0, 1)},
      {MakeTime(1999, 12, 31, 23, 59, 59, 999), 1, MakeTime(2000, 1, 1, 0, 0, 0, 0, 6)},
      {MakeTime(2024, 3, 15, 12, 34, 56, 789), 86400000, MakeTime(2024, 3, 16, 12, 34, 56, 789, 6)},
      {MakeTime(2024, 6, 1, 8, 0, 0, 0), 7ull * 86400000, MakeTime(2024, 6, 8, 8, 0, 0, 0, 6)},
      {MakeTime(2023, 1, 1, 0, 0, 0, 0), 365ull * 86400000, MakeTime(2024, 1, 1, 0, 0, 0, 0, 1)},
      {MakeTime(2024, 1, 1, 0, 0, 0, 0), 366ull * 86400000 - 1, MakeTime(2024, 12, 31, 23, 59, 59, 999, 2)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CeClockUseManual(&c.start, 0)) << Show(c.start);
    AdvanceBy(c.advance);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_TRUE(SameTime(now, c.expected))
        << Show(c.start) << " + " << c.advance << " ms is " << Show(now) << ", not " << Show(c.expected);
  }
}

TEST_F(ManualClock, StartDayOfWeekIsWorkedOutNotTaken) {
  SYSTEMTIME start = MakeTime(2024, 3, 15, 9, 0, 0, 0, /*dayOfWeek*/ 2);  // a Friday, called Tuesday
  ASSERT_TRUE(CeClockUseManual(&start, 0));
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wDayOfWeek, 5);
}

TEST_F(ManualClock, SystemTimeIsTheLocalTime) {
  SYSTEMTIME start = MakeTime(2024, 3, 15, 23, 59, 59, 999);
  ASSERT_TRUE(CeClockUseManual(&start, 0));
  CeClockAdvance(1234);
  SYSTEMTIME local{}, system{};
  GetLocalTime(&local);
  GetSystemTime(&system);
  EXPECT_TRUE(SameTime(local, system)) << Show(local) << " / " << Show(system);
  EXPECT_TRUE(SameTime(system, MakeTime(2024, 3, 16, 0, 0, 1, 233, 6))) << Show(system);
}

TEST_F(ManualClock, SleepLogKeepsEveryRequestInOrder) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  CeClockClearSleepLog();
  const std::vector<DWORD> requests = {1000, 700, 0, 1, 250};
  TestThread sleeper([&] {
    for (DWORD ms : requests) Sleep(ms);
    return 0u;
  });
  ASSERT_TRUE(sleeper.handle());
  for (DWORD ms : requests) {
    if (ms == 0) continue;
    ASSERT_TRUE(CeClockWaitForSleepers(1, 10000));
    CeClockAdvance(ms);
  }
  ASSERT_TRUE(sleeper.EndsWithin(10000));
  EXPECT_EQ(CeClockSleepLog(), requests);
  CeClockClearSleepLog();
  EXPECT_TRUE(CeClockSleepLog().empty());
}

TEST_F(ManualClock, ModeChangeMakesSleepersCarryOnWithWhatIsLeft) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  TestThread sleeper([] {
    Sleep(60000);
    return 0u;
  });
  ASSERT_TRUE(sleeper.handle());
  ASSERT_TRUE(CeClockWaitForSleepers(1, 10000));
  CeClockAdvance(10000);

  // A new manual clock: 50000 ms of the sleep are left.
  SYSTEMTIME other = MakeTime(2030, 1, 1);
  ASSERT_TRUE(CeClockUseManual(&other, 0));
  EXPECT_FALSE(sleeper.EndsWithin(20));
  CeClockAdvance(49999);
  EXPECT_FALSE(sleeper.EndsWithin(20)) << "the advance before the change was counted twice";
  EXPECT_TRUE(CeClockWaitForSleepers(1, 10000));

  // Real time now: the last millisecond passes on its own.
  CeClockUseReal();
  EXPECT_TRUE(sleeper.EndsWithin(10000));
}

TEST_F(ManualClock, RealSleepMovesOntoTheManualClockWhenItStarts) {
  TestThread sleeper([] {
    Sleep(600000);  // ten minutes of real time, were it left there
    return 0u;
  });
  ASSERT_TRUE(sleeper.handle());
  ASSERT_TRUE(CeClockWaitForSleepers(1, 10000));
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  ASSERT_TRUE(CeClockWaitForSleepers(1, 10000));
  EXPECT_FALSE(sleeper.EndsWithin(20));
  CeClockAdvance(600000);
  EXPECT_TRUE(sleeper.EndsWithin(10000));
}

TEST_F(ManualClock, WaitingForSleepersTimesOutWhenThereAreTooFew) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  EXPECT_TRUE(CeClockWaitForSleepers(0, 0));
  EXPECT_FALSE(CeClockWaitForSleepers(1, 20));
}

TEST_F(ManualClock, HandleWaitsStillRunInRealTime) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ASSERT_TRUE(semaphore);
  EXPECT_EQ(WaitForSingleObject(semaphore.get(), 30), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount(), 0u) << "a wait moved the manual clock";
}

TEST_F(ManualClock, AdvanceOutsideManualModeIsIgnored) {
  CeClockUseReal();
  CeClockAdvance(5000);
  SYSTEMTIME start = MakeTime(2024, 3, 15, 8, 0, 0, 0);
  ASSERT_TRUE(CeClockUseManual(&start, 100));
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(GetTickCount(), 100u);
  EXPECT_TRUE(SameTime(now, MakeTime(2024, 3, 15, 8, 0, 0, 0, 5))) << Show(now);

  // A new manual clock starts afresh, whatever the old one was advanced.
  CeClockAdvance(7000);
  ASSERT_TRUE(CeClockUseManual(&start, 7));
  GetLocalTime(&now);
  EXPECT_EQ(GetTickCount(), 7u);
  EXPECT_TRUE(SameTime(now, MakeTime(2024, 3, 15, 8, 0, 0, 0, 5))) << Show(now);
}

TEST_F(ManualClock, HookRunsBeforeEachLocalTimeRead) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 1000));
  int calls = 0;
  CeClockSetLocalTimeHook([&] {
    ++calls;
    CeClockAdvance(300);
  });
  SYSTEMTIME first{}, second{};
  GetLocalTime(&first);
  GetLocalTime(&second);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(SameTime(first, MakeTime(2024, 6, 1, 12, 0, 0, 300, 6))) << "the hook runs before the read";
  EXPECT_TRUE(SameTime(second, MakeTime(2024, 6, 1, 12, 0, 0, 600, 6))) << Show(second);
  EXPECT_EQ(GetTickCount(), 1600u);

  SYSTEMTIME system{};
  GetSystemTime(&system);
  EXPECT_EQ(calls, 2) << "only GetLocalTime runs the hook";

  CeClockSetLocalTimeHook({});
  GetLocalTime(&first);
  EXPECT_EQ(calls, 2) << "an empty function clears the hook";
}

TEST_F(ManualClock, HookThatReadsTheTimeDoesNotRunItself) {
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  int calls = 0;
  SYSTEMTIME inside{};
  CeClockSetLocalTimeHook([&] {
    ++calls;
    GetLocalTime(&inside);
  });
  SYSTEMTIME outside{};
  GetLocalTime(&outside);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(SameTime(inside, outside));
}

// The pattern of the item's tick thread: sleep what is left of a second after
// the work, the work being a local-time read that the hook makes take 300 ms.
TEST_F(ManualClock, WorkTakenOffTheNextSleepAlsoAcrossTheTickWrap) {
  struct Case {
    DWORD tickOrigin;
    DWORD workMs;
    std::vector<DWORD> expectedSleeps;
  } cases[] = {
      {0, 300, {1000, 700, 700}},
      {0xFFFFFF00u - 1000, 300, {1000, 700, 700}},  // the first pass's work spans the wrap
      {0, 1000, {1000, 0, 0}},
      {0xFFFFFFFFu - 1000, 1200, {1000, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CeClockUseManual(&kNoon, c.tickOrigin));
    CeClockClearSleepLog();
    CeClockSetLocalTimeHook([&] { CeClockAdvance(c.workMs); });
    std::atomic<int> passes{0};
    TestThread ticker([&] {
      DWORD elapsed = 0;
      for (int pass = 0; pass < 3; ++pass) {
        Sleep(elapsed <= 1000 ? 1000 - elapsed : 0);
        DWORD start = GetTickCount();
        SYSTEMTIME now;
        GetLocalTime(&now);
        elapsed = GetTickCount() - start;
        ++passes;
      }
      return 0u;
    });
    ASSERT_TRUE(ticker.handle());
    // Each time the ticker blocks in a sleep, move the clock on by what it asked for;
    // sleeps of 0 do not block.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (passes.load() < 3 && std::chrono::steady_clock::now() < giveUp) {
      if (CeClockWaitForSleepers(1, 1)) CeClockAdvance(CeClockSleepLog().back());
    }
    ASSERT_TRUE(ticker.EndsWithin(10000));
    EXPECT_EQ(CeClockSleepLog(), c.expectedSleeps) << "origin " << c.tickOrigin << ", work " << c.workMs;
    CeClockSetLocalTimeHook({});
  }
}

TEST_F(OtherClocks, SettersRefuseTimesThatAreNoDateAndTime) {
  struct Case {
    const char* what;
    SYSTEMTIME time;
  } cases[] = {
      {"month 0", MakeTime(2024, 0, 1)},        {"month 13", MakeTime(2024, 13, 1)},
      {"day 0", MakeTime(2024, 1, 0)},          {"April 31", MakeTime(2024, 4, 31)},
      {"February 30", MakeTime(2024, 2, 30)},   {"February 29 of 2023", MakeTime(2023, 2, 29)},
      {"February 29 of 2100", MakeTime(2100, 2, 29)}, {"hour 24", MakeTime(2024, 1, 1, 24)},
      {"minute 60", MakeTime(2024, 1, 1, 0, 60)}, {"second 60", MakeTime(2024, 1, 1, 0, 0, 60)},
      {"millisecond 1000", MakeTime(2024, 1, 1, 0, 0, 0, 1000)}, {"year 1600", MakeTime(1600, 12, 31)},
      {"year 30828", MakeTime(30828, 1, 1)},
  };
  using Setter = BOOL (*)(const SYSTEMTIME*);
  struct Named {
    const char* name;
    Setter set;
  } setters[] = {
      {"fixed", CeClockUseFixed},
      {"manual", [](const SYSTEMTIME* t) { return CeClockUseManual(t, 0); }},
      {"running", CeClockUseRunningFrom},
  };
  for (const Named& setter : setters) {
    for (const Case& c : cases) {
      SetLastError(kSentinelError);
      EXPECT_FALSE(setter.set(&c.time)) << setter.name << ": " << c.what;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << setter.name << ": " << c.what;
      EXPECT_EQ(CeClockGetMode(), CeClockMode::Real) << setter.name << ": " << c.what << " changed the mode";
    }
    SetLastError(kSentinelError);
    EXPECT_FALSE(setter.set(nullptr)) << setter.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << setter.name;
  }
  // The ends of the range are accepted.
  for (const SYSTEMTIME& edge : {MakeTime(1601, 1, 1), MakeTime(30827, 12, 31, 23, 59, 59, 999)}) {
    EXPECT_TRUE(CeClockUseFixed(&edge)) << Show(edge);
    CeClockUseReal();
  }
}

TEST_F(OtherClocks, ModeIsTheLastOneChosen) {
  EXPECT_EQ(CeClockGetMode(), CeClockMode::Real);
  ASSERT_TRUE(CeClockUseFixed(&kNoon));
  EXPECT_EQ(CeClockGetMode(), CeClockMode::Fixed);
  ASSERT_TRUE(CeClockUseManual(&kNoon, 0));
  EXPECT_EQ(CeClockGetMode(), CeClockMode::Manual);
  ASSERT_TRUE(CeClockUseRunningFrom(&kNoon));
  EXPECT_EQ(CeClockGetMode(), CeClockMode::RunningFrom);
  CeClockUseReal();
  EXPECT_EQ(CeClockGetMode(), CeClockMode::Real);
}

TEST_F(OtherClocks, FixedClockAlwaysAnswersItsTimeWhileTicksAndSleepsStayReal) {
  SYSTEMTIME fixed = MakeTime(2024, 2, 29, 10, 8, 42, 123, /*dayOfWeek*/ 0);  // a Thursday
  ASSERT_TRUE(CeClockUseFixed(&fixed));
  CeClockClearSleepLog();
  int hookCalls = 0;
  CeClockSetLocalTimeHook([&] { ++hookCalls; });

  DWORD ticksBefore = GetTickCount();
  SYSTEMTIME before{};
  GetLocalTime(&before);
  Sleep(25);
  SYSTEMTIME after{}, system{};
  GetLocalTime(&after);
  GetSystemTime(&system);
  DWORD ticked = GetTickCount() - ticksBefore;

  const SYSTEMTIME expected = MakeTime(2024, 2, 29, 10, 8, 42, 123, 4);
  EXPECT_TRUE(SameTime(before, expected)) << Show(before);
  EXPECT_TRUE(SameTime(after, expected)) << Show(after);
  EXPECT_TRUE(SameTime(system, expected)) << Show(system);
  EXPECT_GE(ticked, 25u) << "the sleep or the ticks were not real";
  EXPECT_EQ(hookCalls, 0) << "the hook belongs to the manual clock";
  EXPECT_TRUE(CeClockSleepLog().empty()) << "only manual sleeps are logged";
}

TEST_F(OtherClocks, RunningClockStartsAtItsTimeAndRunsInRealTime) {
  SYSTEMTIME start = MakeTime(2024, 12, 31, 23, 59, 59, 990);
  ASSERT_TRUE(CeClockUseRunningFrom(&start));
  SYSTEMTIME first{};
  GetLocalTime(&first);
  Sleep(40);
  SYSTEMTIME later{};
  GetLocalTime(&later);
  EXPECT_TRUE(first.wYear == 2024 || first.wYear == 2025) << Show(first);
  // 40 ms or more after 23:59:59.990 is the new year, on a Wednesday.
  EXPECT_EQ(later.wYear, 2025) << Show(later);
  EXPECT_EQ(later.wMonth, 1);
  EXPECT_EQ(later.wDay, 1);
  EXPECT_EQ(later.wDayOfWeek, 3);
  EXPECT_EQ(later.wHour, 0);
  EXPECT_EQ(later.wMinute, 0);
  EXPECT_LT(later.wSecond, 30) << "the clock ran far faster than real time";
  EXPECT_GE(later.wMilliseconds + 1000 * later.wSecond, 30) << Show(later);
}

// Seconds since the epoch of a device time read as host local time.
time_t HostSeconds(const SYSTEMTIME& t) {
  tm fields{};
  fields.tm_year = t.wYear - 1900;
  fields.tm_mon = t.wMonth - 1;
  fields.tm_mday = t.wDay;
  fields.tm_hour = t.wHour;
  fields.tm_min = t.wMinute;
  fields.tm_sec = t.wSecond;
  fields.tm_isdst = -1;
  return mktime(&fields);
}

TEST_F(OtherClocks, RealClockIsTheHostsLocalTime) {
  CeClockUseReal();
  time_t before = time(nullptr);
  SYSTEMTIME local{}, system{};
  GetLocalTime(&local);
  GetSystemTime(&system);
  time_t after = time(nullptr);

  EXPECT_GE(HostSeconds(local), before) << Show(local);
  EXPECT_LE(HostSeconds(local), after) << Show(local);
  tm hostDay{};
  time_t localSeconds = HostSeconds(local);
  localtime_r(&localSeconds, &hostDay);
  EXPECT_EQ(local.wDayOfWeek, hostDay.tm_wday) << "the day of the week belongs to the date";
  EXPECT_LT(local.wMilliseconds, 1000);
  // No time zone lies between the two: the system time is the local time.
  EXPECT_GE(HostSeconds(system), HostSeconds(local)) << Show(system);
  EXPECT_LE(HostSeconds(system), after) << Show(system);
}

TEST_F(OtherClocks, RealTicksFollowRealSleeps) {
  CeClockUseReal();
  for (DWORD ms : {1u, 20u, 50u}) {
    DWORD before = GetTickCount();
    Sleep(ms);
    EXPECT_GE(GetTickCount() - before, ms) << "Sleep(" << ms << ") ended early";
  }
}

// A thread's last objects may sleep as they go, after the clock's own per-thread
// parts of that thread are gone: the sleep still sleeps its time and ends.
TEST_F(OtherClocks, ASleepAsTheThreadEndsStillSleepsItsTime) {
  CeClockUseReal();
  struct Result {
    std::atomic<bool> done{false};
    std::atomic<DWORD> slept{0};
  };
  static Result result;
  result.done = false;
  struct SleepsAtTheEnd {
    ~SleepsAtTheEnd() {
      DWORD before = GetTickCount();
      Sleep(20);
      result.slept = GetTickCount() - before;
      result.done = true;
    }
    void Touch() {}
  };
  TestThread thread([] {
    // Made before the thread's first sleep, so gone after the clock's parts of it.
    thread_local SleepsAtTheEnd last;
    last.Touch();
    Sleep(1);
    return 0u;
  });
  ASSERT_TRUE(thread.handle());
  ASSERT_TRUE(thread.EndsWithin(10000));
  for (int i = 0; i < 1000 && !result.done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(result.done) << "the last sleep did not end";
  EXPECT_GE(result.slept.load(), 20u);
}

}  // namespace
}  // namespace kerneltest
