// Threads: start, exit code, waiting on the handle, ids and the stored priority.
#include <unistd.h>

#include "kernel/kernel_test_util.h"

namespace kerneltest {
namespace {

DWORD WINAPI ReturnParameter(LPVOID parameter) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)); }

// Blocks on the semaphore given as parameter, then ends with 7.
DWORD WINAPI WaitThenReturnSeven(LPVOID semaphore) {
  WaitForSingleObject(static_cast<HANDLE>(semaphore), INFINITE);
  return 7;
}

TEST(Thread, ExitCodeIsWhatTheRoutineReturned) {
  for (DWORD code : {DWORD(0), DWORD(1), DWORD(42), DWORD(0xDEADBEEF), DWORD(0xFFFFFFFF)}) {
    ScopedHandle thread(
        CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(code)), 0, nullptr));
    ASSERT_TRUE(thread) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0x12345678;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
    EXPECT_EQ(exitCode, code);
  }
}

TEST(Thread, RunningThreadReportsStillActiveAndItsHandleIsUnsignalled) {
  ScopedHandle gate(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ASSERT_TRUE(gate);
  ScopedHandle thread(CreateThread(nullptr, 0, WaitThenReturnSeven, gate.get(), 0, nullptr));
  ASSERT_TRUE(thread);

  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
  EXPECT_EQ(exitCode, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 20), WAIT_TIMEOUT);

  ASSERT_TRUE(ReleaseSemaphore(gate.get(), 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  // An ended thread stays signalled for every later wait.
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
  EXPECT_EQ(exitCode, 7u);
}

TEST(Thread, ClosingTheHandleOfARunningThreadDoesNotStopIt) {
  ScopedHandle gate(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ScopedHandle done(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ASSERT_TRUE(gate && done);
  struct Shared {
    HANDLE gate, done;
    std::atomic<bool> ranToEnd{false};
  } shared{gate.get(), done.get()};
  auto body = [](LPVOID parameter) -> DWORD {
    auto* s = static_cast<Shared*>(parameter);
    WaitForSingleObject(s->gate, INFINITE);
    s->ranToEnd = true;
    ReleaseSemaphore(s->done, 1, nullptr);
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, body, &shared, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(CloseHandle(thread));

  SetLastError(kSentinelError);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED) << "the closed handle is gone";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  ASSERT_TRUE(ReleaseSemaphore(gate.get(), 1, nullptr));
  ASSERT_EQ(WaitForSingleObject(done.get(), 10000), WAIT_OBJECT_0) << "the thread stopped with its handle";
  EXPECT_TRUE(shared.ranToEnd);
}

TEST(Thread, IdsAreNonZeroDistinctAndMatchTheThread) {
  DWORD reported[4] = {};
  DWORD seen[4] = {};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(std::make_unique<TestThread>(
        [&seen, i] {
          seen[i] = GetCurrentThreadId();
          return 0u;
        },
        &reported[i]));
    ASSERT_TRUE(threads.back()->handle());
  }
  threads.clear();  // waits for all
  DWORD self = GetCurrentThreadId();
  EXPECT_NE(self, 0u);
  EXPECT_EQ(GetCurrentThreadId(), self) << "a thread keeps its id";
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(reported[i], 0u);
    EXPECT_EQ(seen[i], reported[i]) << "CreateThread's id is the id the thread sees";
    EXPECT_NE(reported[i], self);
    for (int j = 0; j < i; ++j) EXPECT_NE(reported[i], reported[j]);
  }
}

TEST(Thread, ThreadIdOutputIsOptional) {
  ScopedHandle thread(CreateThread(nullptr, 0, ReturnParameter, nullptr, 0, nullptr));
  ASSERT_TRUE(thread);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
}

TEST(Thread, ProcessIdIsTheHostProcessInEveryThread) {
  DWORD inThread = 0;
  {
    TestThread thread([&] {
      inThread = GetCurrentProcessId();
      return 0u;
    });
    ASSERT_TRUE(thread.handle());
  }
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  EXPECT_EQ(inThread, GetCurrentProcessId());
}

TEST(Thread, CreationIsRefusedWithoutARoutineOrWhenSuspended) {
  struct Case {
    const char* what;
    LPTHREAD_START_ROUTINE start;
    DWORD flags;
  } cases[] = {
      {"no start routine", nullptr, 0},
      {"CREATE_SUSPENDED", ReturnParameter, CREATE_SUSPENDED},
  };
  for (const Case& c : cases) {
    DWORD id = 0xABCD;
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateThread(nullptr, 0, c.start, nullptr, c.flags, &id), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
    EXPECT_EQ(id, 0xABCDu) << c.what << ": the id output stays untouched";
  }
}

TEST(Thread, PriorityStartsNormalAndKeepsThePlatformsEightLevels) {
  ScopedHandle gate(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  ScopedHandle thread(CreateThread(nullptr, 0, WaitThenReturnSeven, gate.get(), 0, nullptr));
  ASSERT_TRUE(thread);
  EXPECT_EQ(GetThreadPriority(thread.get()), THREAD_PRIORITY_NORMAL);

  struct Case {
    int priority;
    bool accepted;
  } cases[] = {
      {THREAD_PRIORITY_TIME_CRITICAL, true}, {THREAD_PRIORITY_HIGHEST, true}, {THREAD_PRIORITY_ABOVE_NORMAL, true},
      {THREAD_PRIORITY_NORMAL, true},        {THREAD_PRIORITY_BELOW_NORMAL, true}, {THREAD_PRIORITY_LOWEST, true},
      {THREAD_PRIORITY_ABOVE_IDLE, true},    {THREAD_PRIORITY_IDLE, true},     {-1, false},
      {8, false},                            {15, false},                      {-15, false},
      {THREAD_PRIORITY_ERROR_RETURN, false},
  };
  int current = THREAD_PRIORITY_NORMAL;
  for (const Case& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_EQ(SetThreadPriority(thread.get(), c.priority), c.accepted ? TRUE : FALSE) << c.priority;
    if (c.accepted) {
      current = c.priority;
      EXPECT_EQ(GetLastError(), kSentinelError) << c.priority;
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.priority;
    }
    EXPECT_EQ(GetThreadPriority(thread.get()), current) << "after " << c.priority;
  }
  ReleaseSemaphore(gate.get(), 1, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
}

TEST(Thread, CallsOnAHandleThatIsNoThreadFailWithInvalidHandle) {
  HANDLE closed = CreateThread(nullptr, 0, ReturnParameter, nullptr, 0, nullptr);
  ASSERT_NE(closed, nullptr);
  WaitForSingleObject(closed, 10000);
  CloseHandle(closed);
  ScopedHandle semaphore(CreateSemaphoreW(nullptr, 1, 1, nullptr));

  struct Case {
    const char* what;
    HANDLE handle;
  } cases[] = {
      {"null", nullptr},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"a closed thread handle", closed},
      {"a semaphore", semaphore.get()},
  };
  for (const Case& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_FALSE(SetThreadPriority(c.handle, THREAD_PRIORITY_NORMAL)) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.what;

    SetLastError(kSentinelError);
    EXPECT_EQ(GetThreadPriority(c.handle), THREAD_PRIORITY_ERROR_RETURN) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.what;

    DWORD exitCode = 0x5555;
    SetLastError(kSentinelError);
    EXPECT_FALSE(GetExitCodeThread(c.handle, &exitCode)) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.what;
    EXPECT_EQ(exitCode, 0x5555u) << c.what;
  }
}

TEST(Thread, ExitCodeWithoutAPlaceToPutItIsRefused) {
  ScopedHandle thread(CreateThread(nullptr, 0, ReturnParameter, nullptr, 0, nullptr));
  ASSERT_TRUE(thread);
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetExitCodeThread(thread.get(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  WaitForSingleObject(thread.get(), 10000);
}

TEST(Thread, ManyThreadsAllRunToTheEnd) {
  constexpr int kThreads = 32;
  std::atomic<int> ran{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.push_back(std::make_unique<TestThread>([&] {
      ran.fetch_add(1);
      return 0u;
    }));
    ASSERT_TRUE(threads.back()->handle());
  }
  for (auto& thread : threads) EXPECT_TRUE(thread->EndsWithin(10000));
  EXPECT_EQ(ran.load(), kThreads);
}

}  // namespace
}  // namespace kerneltest
