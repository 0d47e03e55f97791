// Message queues: the order in which GetMessageW hands messages out, filters,
// PM_NOREMOVE, the quit request, TranslateMessage, and DispatchMessageW's rules.
#include "user/user_test_util.h"

namespace usertest {
namespace {

constexpr UINT kPosted = WM_USER + 1;
constexpr UINT kSent = WM_USER + 2;
constexpr UINT kRelease = WM_USER + 3;

class QueueTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    SYSTEMTIME start = {2024, 6, 6, 1, 12, 0, 0, 0};
    ASSERT_TRUE(CeClockUseManual(&start, 5000));
    window_ = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    Recorder::Instance().Clear();
  }
  // Takes messages with GetMessageW until the queue is empty, noting each one.
  std::vector<UINT> Drain() {
    std::vector<UINT> taken;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      BOOL result = GetMessageW(&msg, nullptr, 0, 0);
      taken.push_back(msg.message);
      if (result == 0) continue;
      DispatchMessageW(&msg);
      if (taken.size() > 100) break;
    }
    return taken;
  }
  HWND window_ = nullptr;
};

// Posted messages, then the quit request, then input, then WM_PAINT, then
// WM_TIMER, whatever order they arrived in.
TEST_F(QueueTest, MessagesComeOutInThePlatformsOrder) {
  using Action = std::function<void(HWND)>;
  const Action post = [](HWND w) { PostMessageW(w, kPosted, 0, 0); };
  const Action touch = [](HWND) { CeStylusDown(50, 50); };
  const Action invalidate = [](HWND w) { InvalidateRect(w, nullptr, FALSE); };
  const Action timer = [](HWND w) {
    SetTimer(w, 1, 100, nullptr);
    CeClockAdvance(100);
  };
  const Action quit = [](HWND) { PostQuitMessage(3); };
  struct Case {
    const char* what;
    std::vector<Action> actions;
  } cases[] = {
      {"in the platform's order", {post, quit, touch, invalidate, timer}},
      {"backwards", {timer, invalidate, touch, quit, post}},
      {"shuffled", {invalidate, post, timer, touch, quit}},
  };
  for (const Case& c : cases) {
    for (const Action& action : c.actions) action(window_);
    std::vector<UINT> taken = Drain();
    KillTimer(window_, 1);
    EXPECT_EQ(Names(taken), Names({kPosted, WM_QUIT, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER})) << c.what;
  }
}

TEST_F(QueueTest, GetMessageReturnsZeroForQuitWithItsCode) {
  PostQuitMessage(42);
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, WM_USER, WM_USER), 0) << "the quit request ignores the message range";
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 42u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "taken once";
}

TEST_F(QueueTest, PostedMessagesKeepTheirOrderAndFiltersPickAmongThem) {
  HWND other = Make(WS_POPUP, 0, 0, 10, 10);
  PostMessageW(window_, kPosted, 1, 0);
  PostMessageW(other, kPosted, 2, 0);
  PostMessageW(window_, kSent, 3, 0);
  PostMessageW(nullptr, kPosted, 4, 0);  // to the thread
  struct Step {
    const char* what;
    HWND filter;
    UINT min, max;
    UINT remove;
    bool found;
    WPARAM expected;
  } steps[] = {
      {"peek without removing", nullptr, 0, 0, PM_NOREMOVE, true, 1},
      {"and again", nullptr, 0, 0, PM_NOREMOVE, true, 1},
      {"by window", other, 0, 0, PM_REMOVE, true, 2},
      {"by range", nullptr, kSent, kSent, PM_REMOVE, true, 3},
      {"thread messages only", reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE, true, 4},
      {"nothing left in the range", nullptr, kSent, kRelease, PM_REMOVE, false, 0},
      {"the first one last", nullptr, 0, 0, PM_REMOVE, true, 1},
      {"empty", nullptr, 0, 0, PM_REMOVE, false, 0},
  };
  for (const Step& step : steps) {
    MSG msg{};
    EXPECT_EQ(PeekMessageW(&msg, step.filter, step.min, step.max, step.remove) != FALSE, step.found) << step.what;
    if (step.found) {
      EXPECT_EQ(msg.wParam, step.expected) << step.what;
    }
  }
}

TEST_F(QueueTest, AFilterWindowMustBeALiveWindowOfTheThread) {
  WindowThread other;
  HWND foreign = nullptr;
  other.Call([&] { foreign = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); });
  HWND dead = Make(WS_POPUP, 0, 0, 1, 1);
  DestroyWindow(dead);
  for (HWND filter : {foreign, dead}) {
    MSG msg;
    SetLastError(kSentinelError);
    EXPECT_EQ(GetMessageW(&msg, filter, 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_FALSE(PeekMessageW(&msg, filter, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
}

// A message sent from another thread is handled inside GetMessageW, before any
// posted message and whatever the filter.
TEST_F(QueueTest, SentMessagesAreHandledWhileWaitingAndBeforePostedOnes) {
  PostMessageW(window_, kPosted, 0, 0);
  LRESULT answer = 0;
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == kSent) return 77;
    return std::nullopt;
  });
  std::thread sender([&] {
    answer = SendMessageW(window_, kSent, 0, 0);
    PostMessageW(window_, kRelease, 0, 0);
  });
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, kRelease, kRelease), 1);
  sender.join();
  EXPECT_EQ(answer, 77);
  EXPECT_EQ(Recorder::Instance().Messages(window_), std::vector<UINT>{kSent});
  EXPECT_EQ(Recorder::Instance().Of(window_, kSent)[0].threadId, GetCurrentThreadId());
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kPosted);
}

TEST_F(QueueTest, GetMessageWaitsForAPostFromAnotherThread) {
  std::atomic<bool> posting{false};
  std::thread poster([&] {
    WaitUntil([&] { return posting.load(); });
    PostMessageW(window_, kPosted, 9, 0);
  });
  posting = true;
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
  poster.join();
  EXPECT_EQ(msg.message, kPosted);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_EQ(msg.hwnd, window_);
}

TEST_F(QueueTest, PostThreadMessageNeedsAThreadWithAQueue) {
  std::atomic<DWORD> id{0};
  std::thread quiet([&] { id = GetCurrentThreadId(); });
  quiet.join();
  SetLastError(kSentinelError);
  EXPECT_FALSE(PostThreadMessageW(id, kPosted, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kPosted, 5, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(QueueTest, TranslateMessageMakesCharactersFromKeys) {
  SetForegroundWindow(window_);
  SetFocus(window_);
  struct Case {
    const char* what;
    std::function<void()> press;
    std::vector<UINT> expected;
    WPARAM character;  // of the WM_CHAR, when there is one
  } cases[] = {
      {"a key with its character", [] { CeKeyPress('Q', u'Q'); }, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, u'Q'},
      {"a letter's own character", [this] { PostMessageW(window_, WM_KEYDOWN, 'G', 1); }, {WM_KEYDOWN, WM_CHAR}, u'g'},
      {"a digit", [this] { PostMessageW(window_, WM_KEYDOWN, '7', 1); }, {WM_KEYDOWN, WM_CHAR}, u'7'},
      {"a key without a character", [] { CeKeyPress(VK_LEFT, 0); }, {WM_KEYDOWN, WM_KEYUP}, 0},
      {"a letter said to have none", [] { CeKeyPress('A', 0); }, {WM_KEYDOWN, WM_KEYUP}, 0},
      {"a character alone", [] { CeKeyPress(0, u'\u00E9'); }, {WM_CHAR}, u'\u00E9'},
  };
  for (const Case& c : cases) {
    Recorder::Instance().Clear();
    c.press();
    Pump();
    EXPECT_EQ(Names(Recorder::Instance().Messages(window_, {WM_KEYDOWN, WM_CHAR, WM_KEYUP})),
              Names(c.expected))
        << c.what;
    auto chars = Recorder::Instance().Of(window_, WM_CHAR);
    if (c.character != 0 && !chars.empty()) {
      EXPECT_EQ(chars[0].wParam, c.character) << c.what;
    }
  }
  MSG other{};
  other.message = WM_LBUTTONDOWN;
  EXPECT_FALSE(TranslateMessage(&other));
}

TEST_F(QueueTest, DispatchMessageRunsOnlyOnTheWindowsThread) {
  WindowThread other;
  HWND foreign = nullptr;
  other.Call([&] { foreign = CreateWindowExW(0, kRecordingClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); });
  MSG msg{};
  msg.hwnd = foreign;
  msg.message = kPosted;
  SetLastError(kSentinelError);
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Recorder::Instance().Of(foreign, kPosted).empty());
}

int timerProcCalls = 0;
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++timerProcCalls; }

TEST_F(QueueTest, ATimerMessageRunsItsTimerProcedureOnlyWhenTheTimerIsReal) {
  timerProcCalls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 50, CountingTimerProc);
  ASSERT_NE(id, 0u);
  CeClockAdvance(50);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, id);
  DispatchMessageW(&msg);
  EXPECT_EQ(timerProcCalls, 1);
  // A made-up WM_TIMER naming a procedure that no timer has calls nothing.
  MSG forged = msg;
  forged.wParam = id + 1000;
  DispatchMessageW(&forged);
  EXPECT_EQ(timerProcCalls, 1);
  KillTimer(nullptr, id);
}

}  // namespace
// A host waiting on events of its own is told of everything that comes for its
// thread, from any thread, and of nothing once it has cleared its listener.
TEST_F(QueueTest, AWakeListenerHearsWhatComesForTheThread) {
  static std::atomic<int> wakes{0};
  auto listener = [](void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); };
  CeSetWakeListener(listener, &wakes);
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"a post from another thread", [&] { std::thread([&] { PostMessageW(window_, kPosted, 0, 0); }).join(); }},
      {"an invalidation from another thread",
       [&] { std::thread([&] { InvalidateRect(window_, nullptr, TRUE); }).join(); }},
      {"a thread message", [&] { PostThreadMessageW(GetCurrentThreadId(), kPosted, 0, 0); }},
      {"a new timer", [&] { SetTimer(window_, 3, 1000, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = wakes.load();
    c.act();
    EXPECT_GT(wakes.load(), before);
  }
  KillTimer(window_, 3);
  Drain();
  CeSetWakeListener(nullptr, nullptr);
  const int before = wakes.load();
  std::thread([&] { PostMessageW(window_, kPosted, 0, 0); }).join();
  EXPECT_EQ(wakes.load(), before);
  Drain();
}

// How long the thread may sleep before a timer of its own is due.
TEST_F(QueueTest, TimerWaitIsTheTimeToTheNextTimer) {
  EXPECT_EQ(CeTimerWait(), static_cast<DWORD>(INFINITE));
  ASSERT_NE(SetTimer(window_, 4, 700, nullptr), 0u);
  EXPECT_LE(CeTimerWait(), 50u);  // the manual clock is polled
  CeClockUseReal();
  const DWORD wait = CeTimerWait();
  EXPECT_GE(wait, 1u);
  EXPECT_LE(wait, 700u);
  ASSERT_NE(SetTimer(window_, 5, 5000, nullptr), 0u);
  EXPECT_LE(CeTimerWait(), 700u);  // the soonest one
  KillTimer(window_, 4);
  EXPECT_GT(CeTimerWait(), 700u);
  EXPECT_LE(CeTimerWait(), 1000u);  // never more than a second
  KillTimer(window_, 5);
  EXPECT_EQ(CeTimerWait(), static_cast<DWORD>(INFINITE));
}

}  // namespace usertest
