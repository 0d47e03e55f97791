// Semaphores: creation checks, releasing up to the maximum, waiting with every
// kind of timeout, and names shared within the process.
#include <chrono>
#include <cstdint>

#include "kernel/kernel_test_util.h"

namespace kerneltest {
namespace {

// The count of a semaphore, read without changing it: releasing one more either
// fails (the count is at the maximum) or reports the count and is taken back.
LONG CountOf(HANDLE semaphore, LONG maximum) {
  LONG previous = -1;
  if (!ReleaseSemaphore(semaphore, 1, &previous)) return GetLastError() == ERROR_TOO_MANY_POSTS ? maximum : -1;
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  return previous;
}

TEST(Semaphore, CreationChecksTheCounts) {
  struct Case {
    LONG initial;
    LONG maximum;
    bool created;
  } cases[] = {
      {0, 1, true},   {1, 1, true},   {5, 10, true},     {INT32_MAX, INT32_MAX, true}, {0, INT32_MAX, true},
      {0, 0, false},  {1, 0, false},  {-1, 1, false},    {2, 1, false},              {0, -5, false},
      {INT32_MIN, 1, false},
  };
  for (const Case& c : cases) {
    SetLastError(kSentinelError);
    ScopedHandle semaphore(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr));
    EXPECT_EQ(bool(semaphore), c.created) << c.initial << "/" << c.maximum;
    if (c.created) {
      EXPECT_EQ(CountOf(semaphore.get(), c.maximum), c.initial) << c.initial << "/" << c.maximum;
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.initial << "/" << c.maximum;
    }
  }
}

TEST(Semaphore, ReleaseAddsUpToTheMaximumAndNeverPastIt) {
  struct Case {
    LONG initial;
    LONG maximum;
    LONG release;
    DWORD error;  // ERROR_SUCCESS when the release succeeds
    LONG countAfter;
  } cases[] = {
      {0, 1, 1, ERROR_SUCCESS, 1},
      {1, 1, 1, ERROR_TOO_MANY_POSTS, 1},
      {0, 3, 3, ERROR_SUCCESS, 3},
      {1, 3, 3, ERROR_TOO_MANY_POSTS, 1},
      {2, 5, 2, ERROR_SUCCESS, 4},
      {2, 5, 0, ERROR_INVALID_PARAMETER, 2},
      {2, 5, -1, ERROR_INVALID_PARAMETER, 2},
      {INT32_MAX - 1, INT32_MAX, 1, ERROR_SUCCESS, INT32_MAX},
      {INT32_MAX - 1, INT32_MAX, 2, ERROR_TOO_MANY_POSTS, INT32_MAX - 1},
      {1, INT32_MAX, INT32_MAX, ERROR_TOO_MANY_POSTS, 1},
  };
  for (const Case& c : cases) {
    ScopedHandle semaphore(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr));
    ASSERT_TRUE(semaphore);
    LONG previous = -12345;
    SetLastError(kSentinelError);
    BOOL released = ReleaseSemaphore(semaphore.get(), c.release, &previous);
    std::string row = std::to_string(c.initial) + "/" + std::to_string(c.maximum) + " +" + std::to_string(c.release);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_TRUE(released) << row;
      EXPECT_EQ(previous, c.initial) << row << ": the previous count is reported";
      EXPECT_EQ(GetLastError(), kSentinelError) << row;
    } else {
      EXPECT_FALSE(released) << row;
      EXPECT_EQ(GetLastError(), c.error) << row;
      EXPECT_EQ(previous, -12345) << row << ": no previous count on failure";
    }
    EXPECT_EQ(CountOf(semaphore.get(), c.maximum), c.countAfter) << row;
  }
}

TEST(Semaphore, PreviousCountIsOptional) {
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 0, 2, nullptr));
  ASSERT_TRUE(semaphore);
  EXPECT_TRUE(ReleaseSemaphore(semaphore.get(), 2, nullptr));
  EXPECT_EQ(CountOf(semaphore.get(), 2), 2);
}

TEST(Semaphore, EachWaitTakesOneUntilNoneIsLeft) {
  struct Case {
    LONG initial;
    DWORD timeout;
  } cases[] = {{0, 0}, {1, 0}, {3, 0}, {2, 10}, {1, INFINITE}};
  for (const Case& c : cases) {
    ScopedHandle semaphore(CreateSemaphoreW(nullptr, c.initial, 5, nullptr));
    ASSERT_TRUE(semaphore);
    for (LONG taken = 0; taken < c.initial; ++taken)
      EXPECT_EQ(WaitForSingleObject(semaphore.get(), c.timeout), WAIT_OBJECT_0) << c.initial << " take " << taken;
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT) << c.initial;
    EXPECT_EQ(CountOf(semaphore.get(), 5), 0) << c.initial;
  }
}

TEST(Semaphore, FiniteWaitTimesOutAfterAtLeastItsTime) {
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ASSERT_TRUE(semaphore);
  for (DWORD timeout : {1u, 30u, 100u}) {
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(semaphore.get(), timeout), WAIT_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(timeout)) << "a wait of " << timeout << " ms ended early";
  }
}

TEST(Semaphore, ReleaseFromAnotherThreadEndsAnUnlimitedWait) {
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ASSERT_TRUE(semaphore);
  DWORD result = 0xFFFF;
  TestThread waiter([&] {
    result = WaitForSingleObject(semaphore.get(), INFINITE);
    return 0u;
  });
  ASSERT_TRUE(waiter.handle());
  EXPECT_FALSE(waiter.EndsWithin(20)) << "the wait ended with nothing released";
  ASSERT_TRUE(ReleaseSemaphore(semaphore.get(), 1, nullptr));
  ASSERT_TRUE(waiter.EndsWithin(10000));
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(CountOf(semaphore.get(), 1), 0) << "the waiter took the count";
}

TEST(Semaphore, ReleasingSeveralWakesAsManyWaiters) {
  constexpr int kWaiters = 4;
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 0, kWaiters, nullptr));
  ASSERT_TRUE(semaphore);
  std::atomic<int> woken{0};
  std::vector<std::unique_ptr<TestThread>> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.push_back(std::make_unique<TestThread>([&] {
      if (WaitForSingleObject(semaphore.get(), 10000) == WAIT_OBJECT_0) woken.fetch_add(1);
      return 0u;
    }));
    ASSERT_TRUE(waiters.back()->handle());
  }
  ASSERT_TRUE(ReleaseSemaphore(semaphore.get(), kWaiters, nullptr));
  waiters.clear();
  EXPECT_EQ(woken.load(), kWaiters);
  EXPECT_EQ(CountOf(semaphore.get(), kWaiters), 0);
}

// The item's renderLock: initial and maximum 1, guarding plain data.
TEST(Semaphore, CountOfOneExcludesUnderContention) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 2000;
  ScopedHandle lock(CreateSemaphoreW(nullptr, 1, 1, nullptr));
  ASSERT_TRUE(lock);
  long counter = 0;  // guarded by the semaphore alone
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<TestThread>([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (WaitForSingleObject(lock.get(), INFINITE) != WAIT_OBJECT_0) return 1u;
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        ++counter;
        inside.fetch_sub(1);
        if (!ReleaseSemaphore(lock.get(), 1, nullptr)) return 2u;
      }
      return 0u;
    }));
    ASSERT_TRUE(threads.back()->handle());
  }
  for (auto& thread : threads) {
    ASSERT_TRUE(thread->EndsWithin(60000));
    DWORD code = 99;
    ASSERT_TRUE(GetExitCodeThread(thread->handle(), &code));
    EXPECT_EQ(code, 0u);
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, long(kThreads) * kRounds);
}

TEST(Semaphore, ZeroWaitNeverBlocks) {
  // The paint's try of the lock: taken when free, refused at once when held.
  ScopedHandle lock(CreateSemaphoreW(nullptr, 1, 1, nullptr));
  ASSERT_TRUE(lock);
  EXPECT_EQ(WaitForSingleObject(lock.get(), 0), WAIT_OBJECT_0);
  DWORD fromOther = 0xFFFF;
  {
    TestThread other([&] {
      fromOther = WaitForSingleObject(lock.get(), 0);
      return 0u;
    });
    ASSERT_TRUE(other.handle());
    ASSERT_TRUE(other.EndsWithin(10000));
  }
  EXPECT_EQ(fromOther, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(lock.get(), 1, nullptr));
}

TEST(Semaphore, NamedSemaphoreIsSharedWhileOpen) {
  SetLastError(kSentinelError);
  ScopedHandle first(CreateSemaphoreW(nullptr, 0, 3, u"kernel-test-shared"));
  ASSERT_TRUE(first);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "a new name is no error";

  SetLastError(kSentinelError);
  // The counts of a second creation are ignored: the open semaphore keeps its own.
  ScopedHandle second(CreateSemaphoreW(nullptr, 1, 1, u"kernel-test-shared"));
  ASSERT_TRUE(second);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_NE(first.get(), second.get()) << "each creation gives a handle of its own";

  EXPECT_TRUE(ReleaseSemaphore(first.get(), 3, nullptr));
  EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_OBJECT_0) << "a release through one is seen by the other";
  EXPECT_EQ(CountOf(second.get(), 3), 2) << "the maximum is the first creation's";

  // Names are compared exactly; another spelling is another semaphore.
  for (const char16_t* other : {u"kernel-test-SHARED", u"kernel-test-shared ", u"kernel-test"}) {
    SetLastError(kSentinelError);
    ScopedHandle distinct(CreateSemaphoreW(nullptr, 0, 1, other));
    ASSERT_TRUE(distinct);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  }
}

TEST(Semaphore, NameIsFreeAgainOnceEveryHandleIsClosed) {
  HANDLE a = CreateSemaphoreW(nullptr, 1, 1, u"kernel-test-reused");
  HANDLE b = CreateSemaphoreW(nullptr, 1, 1, u"kernel-test-reused");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(CloseHandle(a));
  SetLastError(kSentinelError);
  HANDLE c = CreateSemaphoreW(nullptr, 0, 9, u"kernel-test-reused");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "b still holds it open";
  ASSERT_TRUE(CloseHandle(b));
  ASSERT_TRUE(CloseHandle(c));

  SetLastError(kSentinelError);
  ScopedHandle fresh(CreateSemaphoreW(nullptr, 0, 9, u"kernel-test-reused"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(CountOf(fresh.get(), 9), 0) << "a new semaphore with the new counts";
}

TEST(Semaphore, EmptyNameIsNoName) {
  ScopedHandle a(CreateSemaphoreW(nullptr, 1, 1, u""));
  SetLastError(kSentinelError);
  ScopedHandle b(CreateSemaphoreW(nullptr, 1, 1, u""));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(a.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b.get(), 0), WAIT_OBJECT_0) << "the two are separate";
}

TEST(Semaphore, CallsOnAHandleThatIsNoSemaphoreFail) {
  HANDLE closed = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  auto endAtOnce = [](LPVOID) -> DWORD { return 0; };
  ScopedHandle thread(CreateThread(nullptr, 0, endAtOnce, nullptr, 0, nullptr));
  ASSERT_TRUE(thread);
  HLOCAL block = LocalAlloc(LPTR, 16);

  struct Case {
    const char* what;
    HANDLE handle;
  } cases[] = {
      {"null", nullptr},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"a closed semaphore", closed},
      {"a thread", thread.get()},
      {"a memory block", block},
  };
  for (const Case& c : cases) {
    LONG previous = -7;
    SetLastError(kSentinelError);
    EXPECT_FALSE(ReleaseSemaphore(c.handle, 1, &previous)) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.what;
    EXPECT_EQ(previous, -7) << c.what;
  }
  LocalFree(block);
}

TEST(Wait, HandlesNobodyCanWaitOnFailTheWait) {
  HANDLE closed = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  HLOCAL block = LocalAlloc(LPTR, 16);
  struct Case {
    const char* what;
    HANDLE handle;
  } cases[] = {
      {"null", nullptr},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"a closed semaphore", closed},
      {"a memory block", block},
  };
  for (const Case& c : cases) {
    for (DWORD timeout : {0u, 10u, INFINITE}) {
      SetLastError(kSentinelError);
      EXPECT_EQ(WaitForSingleObject(c.handle, timeout), WAIT_FAILED) << c.what << ", timeout " << timeout;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.what;
    }
  }
  LocalFree(block);
}

TEST(Wait, SuccessAndTimeoutLeaveTheLastErrorAlone) {
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 1, 1, nullptr));
  ASSERT_TRUE(semaphore);
  SetLastError(kSentinelError);
  EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

TEST(Wait, ClosingAHandleTwiceFailsTheSecondTime) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_TRUE(CloseHandle(semaphore));
  SetLastError(kSentinelError);
  EXPECT_FALSE(CloseHandle(semaphore));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace kerneltest
