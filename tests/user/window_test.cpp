// Windows: the messages of creation and destruction in order, WM_CREATE's
// parameter and its -1, child windows, stale handles, and the tree's queries.
#include "user/user_test_util.h"

namespace usertest {
namespace {

using WindowTest = UserTest;

TEST_F(WindowTest, CreationSendsItsMessagesInOrderInsideTheCall) {
  struct Case {
    const char* what;
    DWORD style;
    bool child;
    std::vector<UINT> expected;
  } cases[] = {
      {"hidden child", WS_CHILD, true, {WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible child", WS_CHILD | WS_VISIBLE, true, {WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}},
      {"hidden popup", WS_POPUP, false, {WM_CREATE, WM_SIZE, WM_MOVE}},
      // A visible top-level window is activated, and activation gives it the focus.
      {"visible popup",
       WS_POPUP | WS_VISIBLE,
       false,
       {WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}},
  };
  HWND parent = Make(WS_POPUP, 0, 0, 200, 200);
  for (const Case& c : cases) {
    Recorder::Instance().Clear();
    HWND window = Make(c.style, 5, 6, 50, 40, c.child ? parent : nullptr);
    ASSERT_NE(window, nullptr) << c.what;
    // Everything came before CreateWindowExW returned: nothing is left in the queue.
    EXPECT_EQ(Names(Recorder::Instance().Messages(window, LifecycleMessages())), Names(c.expected)) << c.what;
    auto sizes = Recorder::Instance().Of(window, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << c.what;
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(50, 40)) << c.what;
    auto moves = Recorder::Instance().Of(window, WM_MOVE);
    ASSERT_EQ(moves.size(), 1u) << c.what;
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(5, 6)) << c.what;
    DestroyWindow(window);
  }
}

TEST_F(WindowTest, CreateStructCarriesTheCallsArguments) {
  HWND parent = Make(WS_POPUP, 0, 0, 200, 200);
  CREATESTRUCTW seen{};
  std::u16string name;
  std::u16string className;
  Recorder::Instance().SetHook([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CREATE) {
      seen = *reinterpret_cast<CREATESTRUCTW*>(lParam);
      name = seen.lpszName;
      className = seen.lpszClass;
    }
    return std::nullopt;
  });
  int parameter = 0;
  HMENU id = reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(77));
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x4000);
  WNDCLASSW instanced{};
  instanced.lpfnWndProc = Recorder::Procedure;
  instanced.hInstance = instance;
  instanced.lpszClassName = u"UserTestInstanced";
  ASSERT_NE(RegisterClassW(&instanced), 0);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, u"UserTestInstanced", u"Named", WS_CHILD | WS_BORDER, 3, 4, 30, 20,
                                parent, id, instance, &parameter);
  ASSERT_NE(window, nullptr);
  made_.push_back(window);
  EXPECT_EQ(seen.lpCreateParams, &parameter);
  EXPECT_EQ(seen.hInstance, instance);
  EXPECT_EQ(seen.hMenu, id);
  EXPECT_EQ(seen.hwndParent, parent);
  EXPECT_EQ(seen.x, 3);
  EXPECT_EQ(seen.y, 4);
  EXPECT_EQ(seen.cx, 30);
  EXPECT_EQ(seen.cy, 20);
  EXPECT_EQ(static_cast<DWORD>(seen.style), static_cast<DWORD>(WS_CHILD | WS_BORDER));
  EXPECT_EQ(seen.dwExStyle, static_cast<DWORD>(WS_EX_TOPMOST));
  EXPECT_EQ(name, u"Named");
  EXPECT_EQ(className, u"UserTestInstanced");
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_ID), 77);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"UserTestInstanced", instance));
}

TEST_F(WindowTest, MinusOneFromCreateDestroysTheWindowAndFailsTheCall) {
  HWND created = nullptr;
  Recorder::Instance().SetHook([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CREATE) {
      created = window;
      return -1;
    }
    return std::nullopt;
  });
  EXPECT_EQ(CreateWindowExW(0, kRecordingClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Names(Recorder::Instance().Messages(created, LifecycleMessages())),
            Names({WM_CREATE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(created));
  // 0 is just an answer: the window stays.
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CREATE) return 0;
    return std::nullopt;
  });
  EXPECT_NE(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
}

TEST_F(WindowTest, AChildWindowNeedsALiveParent) {
  HWND dead = Make(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(dead);
  struct Case {
    const char* what;
    HWND parent;
    DWORD error;
  } cases[] = {
      {"no parent", nullptr, ERROR_TLW_WITH_WSCHILD},
      {"destroyed parent", dead, ERROR_INVALID_WINDOW_HANDLE},
      {"made-up parent", reinterpret_cast<HWND>(0x12345678), ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateWindowExW(0, kRecordingClass, u"", WS_CHILD, 0, 0, 5, 5, c.parent, nullptr, nullptr, nullptr),
              nullptr)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST_F(WindowTest, DefaultPositionsAndSizes) {
  HWND parent = Make(WS_POPUP, 20, 30, 200, 200);
  struct Case {
    const char* what;
    DWORD style;
    int x, y, width, height;
    RECT expected;  // GetWindowRect, screen coordinates
  } cases[] = {
      {"child at the default place", WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT, 240, 0, Rect(20, 30, 260, 30)},
      {"child of default size", WS_CHILD, 5, 5, CW_USEDEFAULT, 99, Rect(25, 35, 25, 35)},
      {"popup of default size covers the screen", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, Rect(0, 0, 240, 320)},
      {"negative sizes count as 0", WS_POPUP, 7, 8, -5, -6, Rect(7, 8, 7, 8)},
  };
  for (const Case& c : cases) {
    HWND window = Make(c.style, c.x, c.y, c.width, c.height, (c.style & WS_CHILD) ? parent : nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect)) << c.what;
    EXPECT_EQ(Describe(rect), Describe(c.expected)) << c.what;
  }
}

// The tree: P holds A (made first, so lower) and B; A holds A1.
struct Tree {
  HWND p, a, a1, b;
};

TEST_F(WindowTest, DestroyWindowSendsDestroyToTheWindowThenToItsChildren) {
  Tree tree;
  tree.p = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  tree.a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, tree.p);
  tree.a1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, tree.a);
  tree.b = Make(WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, tree.p);
  std::vector<std::string> seenDuring;
  Recorder::Instance().SetHook([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) {
      // Everything still exists while the messages go round.
      bool all = IsWindow(tree.p) && IsWindow(tree.a) && IsWindow(tree.a1) && IsWindow(tree.b);
      seenDuring.push_back(all ? "all alive" : "some gone");
    }
    return std::nullopt;
  });
  Recorder::Instance().Clear();
  ASSERT_TRUE(DestroyWindow(tree.p));
  std::vector<HWND> order;
  for (const Logged& entry : Recorder::Instance().Entries())
    if (entry.message == WM_DESTROY) order.push_back(entry.window);
  // Children in z-order from the top: B (made last) before A.
  std::vector<HWND> expected = {tree.p, tree.b, tree.a, tree.a1};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(seenDuring, std::vector<std::string>(4, "all alive"));
  for (HWND window : expected) EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, DestroyingAnOwnerDestroysTheWindowsItOwnsFirst) {
  HWND owner = Make(WS_POPUP, 0, 0, 100, 100);
  HWND owned = Make(WS_POPUP, 10, 10, 50, 50, owner);
  EXPECT_EQ(GetParent(owned), owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  Recorder::Instance().Clear();
  DestroyWindow(owner);
  std::vector<HWND> order;
  for (const Logged& entry : Recorder::Instance().Entries())
    if (entry.message == WM_DESTROY) order.push_back(entry.window);
  EXPECT_EQ(order, (std::vector<HWND>{owned, owner}));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, OnlyTheWindowsThreadDestroysIt) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread other([&] {
    SetLastError(kSentinelError);
    result = DestroyWindow(window);
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowTest, CloseThroughDefWindowProcDestroys) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

// Every call refuses a window that is gone, and handles that never named one.
TEST_F(WindowTest, StaleAndForeignHandlesAreRefusedWithInvalidWindowHandle) {
  HWND dead = Make(WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(dead);
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  const HWND handles[] = {dead, reinterpret_cast<HWND>(semaphore), reinterpret_cast<HWND>(0x7777)};
  struct Call {
    const char* name;
    std::function<bool(HWND)> fails;  // true when the call reported failure
  } calls[] = {
      {"ShowWindow", [](HWND w) { return !ShowWindow(w, SW_SHOW); }},
      {"MoveWindow", [](HWND w) { return !MoveWindow(w, 0, 0, 1, 1, TRUE); }},
      {"SetWindowPos", [](HWND w) { return !SetWindowPos(w, nullptr, 0, 0, 1, 1, SWP_NOZORDER); }},
      {"GetClientRect", [](HWND w) { RECT r; return !GetClientRect(w, &r); }},
      {"GetWindowRect", [](HWND w) { RECT r; return !GetWindowRect(w, &r); }},
      {"ClientToScreen", [](HWND w) { POINT p{}; return !ClientToScreen(w, &p); }},
      {"ScreenToClient", [](HWND w) { POINT p{}; return !ScreenToClient(w, &p); }},
      {"GetParent", [](HWND w) { return GetParent(w) == nullptr; }},
      {"GetWindow", [](HWND w) { return GetWindow(w, GW_CHILD) == nullptr; }},
      {"GetWindowLongW", [](HWND w) { return GetWindowLongW(w, GWL_STYLE) == 0; }},
      {"SetWindowLongPtrW", [](HWND w) { return SetWindowLongPtrW(w, GWL_USERDATA, 5) == 0; }},
      {"SetWindowTextW", [](HWND w) { return !SetWindowTextW(w, u"x"); }},
      {"GetWindowTextW", [](HWND w) { WCHAR t[4] = {u'?'}; return GetWindowTextW(w, t, 4) == 0 && t[0] == u'?'; }},
      {"EnableWindow", [](HWND w) { return !EnableWindow(w, FALSE); }},
      {"IsWindowEnabled", [](HWND w) { return !IsWindowEnabled(w); }},
      {"SendMessageW", [](HWND w) { return SendMessageW(w, WM_USER, 0, 0) == 0; }},
      {"PostMessageW", [](HWND w) { return !PostMessageW(w, WM_USER, 0, 0); }},
      {"InvalidateRect", [](HWND w) { return !InvalidateRect(w, nullptr, TRUE); }},
      {"ValidateRect", [](HWND w) { return !ValidateRect(w, nullptr); }},
      {"GetUpdateRect", [](HWND w) { return !GetUpdateRect(w, nullptr, FALSE); }},
      {"UpdateWindow", [](HWND w) { return !UpdateWindow(w); }},
      {"BeginPaint", [](HWND w) { PAINTSTRUCT p; return BeginPaint(w, &p) == nullptr; }},
      {"GetDC", [](HWND w) { return GetDC(w) == nullptr; }},
      {"SetTimer", [](HWND w) { return SetTimer(w, 1, 100, nullptr) == 0; }},
      {"KillTimer", [](HWND w) { return !KillTimer(w, 1); }},
      {"SetFocus", [](HWND w) { return SetFocus(w) == nullptr; }},
      {"SetForegroundWindow", [](HWND w) { return !SetForegroundWindow(w); }},
      {"SetCapture", [](HWND w) { return SetCapture(w) == nullptr; }},
      {"DestroyWindow", [](HWND w) { return !DestroyWindow(w); }},
      {"GetClassNameW", [](HWND w) { WCHAR t[8]; return GetClassNameW(w, t, 8) == 0; }},
  };
  for (HWND handle : handles) {
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(IsWindowVisible(handle));
    for (const Call& call : calls) {
      SetLastError(kSentinelError);
      EXPECT_TRUE(call.fails(handle)) << call.name << " on " << handle;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << call.name << " on " << handle;
    }
  }
  CloseHandle(semaphore);
}

TEST_F(WindowTest, GetWindowWalksTheTreeInZOrder) {
  HWND p = Make(WS_POPUP, 0, 0, 100, 100);
  HWND a = Make(WS_CHILD, 0, 0, 10, 10, p);
  HWND b = Make(WS_CHILD, 0, 0, 10, 10, p);
  HWND c = Make(WS_CHILD, 0, 0, 10, 10, p);
  struct Case {
    HWND window;
    UINT relation;
    HWND expected;
  } cases[] = {
      {p, GW_CHILD, c},        {c, GW_HWNDNEXT, b},    {b, GW_HWNDNEXT, a}, {a, GW_HWNDNEXT, nullptr},
      {a, GW_HWNDPREV, b},     {c, GW_HWNDPREV, nullptr}, {b, GW_HWNDFIRST, c}, {b, GW_HWNDLAST, a},
      {a, GW_CHILD, nullptr},  {a, GW_OWNER, nullptr},
  };
  for (const Case& c2 : cases)
    EXPECT_EQ(GetWindow(c2.window, c2.relation), c2.expected) << "relation " << c2.relation;
  EXPECT_EQ(GetParent(a), p);
  EXPECT_EQ(GetParent(p), nullptr);
  EXPECT_TRUE(IsChild(p, a));
  EXPECT_FALSE(IsChild(a, p));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetWindow(p, 99), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // SetWindowPos reorders: A to the top, C to the bottom.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(p, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  // Below a sibling; a window that is not a sibling is refused.
  EXPECT_TRUE(SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
  SetLastError(kSentinelError);
  EXPECT_FALSE(SetWindowPos(a, p, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, WindowLongsHoldTheirValuesAndExtraBytesAreBounded) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);  // the recording class has 16 extra bytes
  struct Case {
    int index;
    LONG_PTR value;
  } cases[] = {{GWL_USERDATA, 0x1234567}, {GWL_ID, 42}, {0, -5}, {8, 0x7FFF}};
  for (const Case& c : cases) {
    LONG_PTR before = GetWindowLongPtrW(window, c.index);
    EXPECT_EQ(SetWindowLongPtrW(window, c.index, c.value), before) << c.index;
    EXPECT_EQ(GetWindowLongPtrW(window, c.index), c.value) << c.index;
  }
  EXPECT_EQ(SetWindowLongW(window, 12, 99), 0);
  EXPECT_EQ(GetWindowLongW(window, 12), 99);

  for (int index : {16, 9 + static_cast<int>(sizeof(LONG_PTR)), -3, -100}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(GetWindowLongPtrW(window, index), 0) << index;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << index;
    SetLastError(kSentinelError);
    EXPECT_EQ(SetWindowLongPtrW(window, index, 1), 0) << index;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << index;
  }
  SetLastError(kSentinelError);
  EXPECT_EQ(GetWindowLongW(window, 13), 0) << "4 bytes from 13 pass the 16";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowTest, StyleChangesCannotTurnAWindowIntoAChild) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);
  SetWindowLongW(window, GWL_STYLE, WS_CHILD | WS_BORDER);
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  EXPECT_EQ(style & (WS_CHILD | WS_POPUP), static_cast<DWORD>(WS_POPUP));
  EXPECT_TRUE(style & WS_BORDER);
}

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 5) return 555;
  auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWL_USERDATA));
  return CallWindowProcW(original, window, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingReplacesTheProcedureAndCallWindowProcPassesOn) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);
  LONG_PTR original = SetWindowLongPtrW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass));
  EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(&Recorder::Procedure));
  SetWindowLongPtrW(window, GWL_USERDATA, original);
  Recorder::Instance().Clear();
  EXPECT_EQ(SendMessageW(window, WM_USER + 5, 0, 0), 555);
  SendMessageW(window, WM_USER + 6, 0, 0);
  EXPECT_EQ(Recorder::Instance().Messages(window), std::vector<UINT>{WM_USER + 6});
  SetLastError(kSentinelError);
  EXPECT_EQ(SetWindowLongPtrW(window, GWL_WNDPROC, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&Subclass));
}

TEST_F(WindowTest, WindowTextIsCutToTheBufferAndNeverWrittenPastIt) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, kRecordingClass, u"Hello");
  EXPECT_EQ(GetWindowTextLengthW(window), 5);
  struct Case {
    int capacity;
    std::u16string expected;
    int result;
  } cases[] = {{10, u"Hello", 5}, {6, u"Hello", 5}, {5, u"Hell", 4}, {1, u"", 0}};
  for (const Case& c : cases) {
    WCHAR buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetWindowTextW(window, buffer, c.capacity), c.result) << c.capacity;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.capacity;
    for (int i = c.capacity; i < 12; ++i) EXPECT_EQ(buffer[i], u'#') << "written past " << c.capacity;
  }
  ASSERT_TRUE(SetWindowTextW(window, u"Changed text"));
  EXPECT_EQ(GetWindowTextLengthW(window), 12);
  EXPECT_EQ(Recorder::Instance().Messages(window, {WM_SETTEXT}).size(), 1u) << "the text goes through WM_SETTEXT";
  ASSERT_TRUE(SetWindowTextW(window, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(window), 0);
}

TEST_F(WindowTest, EnableWindowReportsThePreviousStateAndSendsEnableOnChange) {
  HWND window = Make(WS_POPUP, 0, 0, 10, 10);
  struct Step {
    BOOL enable;
    BOOL wasDisabled;
    bool enabledAfter;
    size_t enableMessages;  // WM_ENABLE seen so far
  } steps[] = {{TRUE, FALSE, true, 0}, {FALSE, FALSE, false, 1}, {FALSE, TRUE, false, 1}, {TRUE, TRUE, true, 2}};
  for (const Step& step : steps) {
    EXPECT_EQ(EnableWindow(window, step.enable), step.wasDisabled);
    EXPECT_EQ(IsWindowEnabled(window) != FALSE, step.enabledAfter);
    EXPECT_EQ(Recorder::Instance().Of(window, WM_ENABLE).size(), step.enableMessages);
  }
  auto enables = Recorder::Instance().Of(window, WM_ENABLE);
  EXPECT_EQ(enables[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(enables[1].wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(WindowTest, FindWindowFindsTopLevelWindowsByClassAndText) {
  HWND first = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, kRecordingClass, u"Alpha");
  HWND second = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, kPlainClass, u"Beta");
  Make(WS_CHILD, 0, 0, 10, 10, first, 0, kRecordingClass, u"Gamma");
  struct Case {
    const WCHAR* className;
    const WCHAR* text;
    HWND expected;
  } cases[] = {
      {kRecordingClass, u"alpha", first}, {nullptr, u"BETA", second}, {u"usertestplain", nullptr, second},
      {nullptr, u"Gamma", nullptr},       {kPlainClass, u"Alpha", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindWindowW(c.className, c.text), c.expected);
}

}  // namespace
}  // namespace usertest
