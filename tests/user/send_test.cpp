// SendMessageW: on the window's own thread it calls the procedure at once; from
// another thread the procedure runs on the window's thread and the sender waits
// for the answer, handling messages sent to its own windows meanwhile.
#include "user/user_test_util.h"

namespace usertest {
namespace {

constexpr UINT kAsk = WM_USER + 10;
constexpr UINT kAskBack = WM_USER + 11;

using SendTest = UserTest;

TEST_F(SendTest, OnTheWindowsThreadTheProcedureIsCalledAtOnce) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == kAsk) return static_cast<LRESULT>(wParam * 10 + lParam);
    return std::nullopt;
  });
  Recorder::Instance().Clear();
  EXPECT_EQ(SendMessageW(window, kAsk, 4, 2), 42);
  auto asked = Recorder::Instance().Of(window, kAsk);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].threadId, GetCurrentThreadId());
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "nothing went through the queue";
}

TEST_F(SendTest, FromAnotherThreadTheProcedureRunsOnTheWindowsThread) {
  WindowThread owner;
  HWND window = nullptr;
  owner.Call([&] { window = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); });
  ASSERT_NE(window, nullptr);
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kAsk) return static_cast<LRESULT>(wParam + 1);
    return std::nullopt;
  });
  struct Case {
    WPARAM in;
    LRESULT out;
  } cases[] = {{0, 1}, {41, 42}, {999, 1000}};
  for (const Case& c : cases) EXPECT_EQ(SendMessageW(window, kAsk, c.in, 0), c.out);
  auto asked = Recorder::Instance().Of(window, kAsk);
  ASSERT_EQ(asked.size(), 3u);
  for (const Logged& entry : asked) EXPECT_EQ(entry.threadId, owner.threadId());
}

// A sends to B's window; B's procedure sends back to A's window while A waits.
TEST_F(SendTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  HWND mine = Make(WS_POPUP, 0, 0, 1, 1);
  WindowThread other;
  HWND theirs = nullptr;
  other.Call([&] { theirs = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); });
  Recorder::Instance().SetHook([&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (window == theirs && message == kAsk) return SendMessageW(mine, kAskBack, wParam, 0) + 1;
    if (window == mine && message == kAskBack) return static_cast<LRESULT>(wParam * 2);
    return std::nullopt;
  });
  EXPECT_EQ(SendMessageW(theirs, kAsk, 20, 0), 41);
  auto back = Recorder::Instance().Of(mine, kAskBack);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].threadId, GetCurrentThreadId()) << "handled by the waiting sender";
}

// Both threads send at the same moment; each handles the other's message while waiting.
TEST_F(SendTest, CrossingSendsBothComplete) {
  WindowThread first;
  WindowThread second;
  HWND one = nullptr;
  HWND two = nullptr;
  first.Call([&] { one = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); });
  second.Call([&] { two = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); });
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kAsk) return static_cast<LRESULT>(wParam);
    return std::nullopt;
  });
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> ready{0};
    LRESULT fromOne = 0;
    LRESULT fromTwo = 0;
    std::thread a([&] {
      first.Call([&] {
        ++ready;
        WaitUntil([&] { return ready.load() == 2; });
        fromOne = SendMessageW(two, kAsk, 1000 + round, 0);
      });
    });
    std::thread b([&] {
      second.Call([&] {
        ++ready;
        WaitUntil([&] { return ready.load() == 2; });
        fromTwo = SendMessageW(one, kAsk, 2000 + round, 0);
      });
    });
    a.join();
    b.join();
    ASSERT_EQ(fromOne, 1000 + round);
    ASSERT_EQ(fromTwo, 2000 + round);
  }
}

TEST_F(SendTest, SendingToAGoneWindowAnswersZero) {
  HWND window = Make(WS_POPUP, 0, 0, 1, 1);
  DestroyWindow(window);
  SetLastError(kSentinelError);
  EXPECT_EQ(SendMessageW(window, kAsk, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// The thread ends (its windows with it) while a message waits for it: the sender
// gets 0 instead of waiting for ever.
TEST_F(SendTest, ASendToAThreadThatEndsReturnsZero) {
  HWND window = nullptr;
  std::atomic<bool> sending{false};
  std::promise<void> made;
  std::thread owner([&] {
    window = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    made.set_value();
    WaitUntil([&] { return sending.load(); });
    // Ends without handling its messages.
  });
  made.get_future().wait();
  sending = true;
  EXPECT_EQ(SendMessageW(window, kAsk, 1, 0), 0);
  owner.join();
  EXPECT_FALSE(IsWindow(window)) << "a thread's windows end with it";
}

}  // namespace
}  // namespace usertest
