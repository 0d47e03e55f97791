#include "user/user_test_util.h"

#include <chrono>
#include <map>

namespace usertest {

namespace {

constexpr UINT kRunMessage = WM_USER + 900;

LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunMessage) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

constexpr const WCHAR* kHelperClass = u"UserTestHelper";

}  // namespace

Recorder& Recorder::Instance() {
  static Recorder recorder;
  return recorder;
}

void Recorder::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  hook_ = nullptr;
}

void Recorder::SetHook(Hook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<Logged> Recorder::Entries() {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::vector<UINT> Recorder::Messages(HWND window, std::vector<UINT> only) {
  std::vector<UINT> out;
  for (const Logged& entry : Entries()) {
    if (window != nullptr && entry.window != window) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), entry.message) == only.end()) continue;
    out.push_back(entry.message);
  }
  return out;
}

std::vector<Logged> Recorder::Of(HWND window, UINT message) {
  std::vector<Logged> out;
  for (const Logged& entry : Entries())
    if (entry.window == window && entry.message == message) out.push_back(entry);
  return out;
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

LRESULT CALLBACK Recorder::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder& self = Instance();
  Hook hook;
  {
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.entries_.push_back(Logged{window, message, wParam, lParam, GetCurrentThreadId()});
    hook = self.hook_;
  }
  if (hook) {
    if (std::optional<LRESULT> answer = hook(window, message, wParam, lParam)) return *answer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<UINT> LifecycleMessages() {
  return {WM_CREATE, WM_DESTROY,   WM_MOVE,     WM_SIZE,      WM_ACTIVATE, WM_SETFOCUS,
          WM_KILLFOCUS, WM_ENABLE, WM_SHOWWINDOW, WM_CLOSE,   WM_PAINT,    WM_ERASEBKGND};
}

void RegisterTestClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW recording{};
    recording.lpfnWndProc = Recorder::Procedure;
    recording.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    recording.lpszClassName = kRecordingClass;
    recording.cbWndExtra = 16;
    ASSERT_NE(RegisterClassW(&recording), 0) << GetLastError();
    WNDCLASSW plain{};
    plain.lpfnWndProc = Recorder::Procedure;
    plain.lpszClassName = kPlainClass;
    ASSERT_NE(RegisterClassW(&plain), 0) << GetLastError();
    WNDCLASSW helper{};
    helper.lpfnWndProc = HelperProcedure;
    helper.lpszClassName = kHelperClass;
    ASSERT_NE(RegisterClassW(&helper), 0) << GetLastError();
  });
}

void UserTest::SetUp() {
  RegisterTestClasses();
  CeClockUseReal();
  CeSetScreenSize(240, 320);
  Recorder::Instance().Reset();
  CeResetMessageCounts();
}

void UserTest::TearDown() {
  Recorder::Instance().SetHook(nullptr);
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if (IsWindow(*it)) DestroyWindow(*it);
  made_.clear();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  ReleaseCapture();
  CeSetDesktopWindow(nullptr);
  CeClockUseReal();
  Recorder::Instance().Reset();
}

HWND UserTest::Make(DWORD style, int x, int y, int width, int height, HWND parent, DWORD exStyle,
                    const WCHAR* className, const WCHAR* text) {
  HWND window = CreateWindowExW(exStyle, className, text, style, x, y, width, height, parent, nullptr, nullptr,
                                nullptr);
  EXPECT_NE(window, nullptr) << "CreateWindowExW failed with " << GetLastError();
  if (window != nullptr) made_.push_back(window);
  return window;
}

void UserTest::Pump() {
  MSG msg;
  for (int i = 0; i < 10000; ++i) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ADD_FAILURE() << "the queue never emptied";
}

WindowThread::WindowThread() {
  RegisterTestClasses();
  std::promise<std::pair<DWORD, HWND>> started;
  auto ready = started.get_future();
  thread_ = std::thread([&started] {
    HWND helper = CreateWindowExW(0, kHelperClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    started.set_value({GetCurrentThreadId(), helper});
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (IsWindow(helper)) DestroyWindow(helper);
  });
  auto [id, helper] = ready.get();
  threadId_ = id;
  helper_ = helper;
}

WindowThread::~WindowThread() { Stop(); }

void WindowThread::Call(const std::function<void()>& work) {
  SendMessageW(helper_, kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void WindowThread::Stop() {
  if (stopped_) return;
  stopped_ = true;
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string Describe(const RECT& rect) {
  return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom) + ")";
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string MessageName(UINT message) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"},       {WM_DESTROY, "WM_DESTROY"},       {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},           {WM_ACTIVATE, "WM_ACTIVATE"},     {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"},         {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_CLOSE, "WM_CLOSE"},         {WM_PAINT, "WM_PAINT"},           {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_TIMER, "WM_TIMER"},         {WM_KEYDOWN, "WM_KEYDOWN"},       {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},           {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_NCPAINT, "WM_NCPAINT"},     {WM_COMMAND, "WM_COMMAND"},       {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"},     {WM_QUIT, "WM_QUIT"}};
  auto found = names.find(message);
  if (found != names.end()) return found->second;
  if (message >= WM_USER) return "WM_USER+" + std::to_string(message - WM_USER);
  return std::to_string(message);
}

std::string Names(const std::vector<UINT>& messages) {
  std::string out;
  for (UINT message : messages) out += (out.empty() ? "" : ", ") + MessageName(message);
  return "[" + out + "]";
}

}  // namespace usertest
