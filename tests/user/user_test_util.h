// Helpers for the window manager's tests: a window class whose procedure records
// every message it gets (and can be told how to answer), a fixture that cleans
// up after each test, and a thread that owns windows and pumps their messages.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace usertest {

// A last-error value no call under test sets by itself.
constexpr DWORD kSentinelError = 0xC0FFEE;

constexpr const WCHAR* kRecordingClass = u"UserTestRecorder";
constexpr const WCHAR* kPlainClass = u"UserTestPlain";  // no background brush

struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

// What a hook answers for a message: a result, or nothing to let DefWindowProcW have it.
using Hook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// The recording procedure's log and hook, shared by every window of both classes.
class Recorder {
 public:
  static Recorder& Instance();
  void Reset();
  void SetHook(Hook hook);
  std::vector<Logged> Entries();
  // The messages logged for one window (or all), in order, leaving out those not in `only` when it is given.
  std::vector<UINT> Messages(HWND window = nullptr, std::vector<UINT> only = {});
  std::vector<Logged> Of(HWND window, UINT message);
  void Clear();

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::mutex mutex_;
  std::vector<Logged> entries_;
  Hook hook_;
};

// Messages that tests of sequences compare; the rest is left out of the tables.
std::vector<UINT> LifecycleMessages();

// Registers the two test classes once for the process.
void RegisterTestClasses();

// Gives every test a clean window manager: windows made through it are destroyed
// afterwards, the queue is emptied, the log and counts cleared, and the clock is
// real again.
class UserTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, DWORD exStyle = 0,
            const WCHAR* className = kRecordingClass, const WCHAR* text = u"");
  // Dispatches until the queue is empty; fails the test if it never empties.
  void Pump();
  std::vector<HWND> made_;
};

// A thread with its own windows and message loop. Call() runs a function on it
// (through a SendMessageW to its helper window) and waits for it.
class WindowThread {
 public:
  WindowThread();
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  DWORD threadId() const { return threadId_; }
  HWND helper() const { return helper_; }
  void Call(const std::function<void()>& work);
  // Asks the loop to end (WM_QUIT) and waits for the thread.
  void Stop();

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
  HWND helper_ = nullptr;
  bool stopped_ = false;
};

// Waits, in real time up to a limit, until the condition holds.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000);

inline RECT Rect(LONG left, LONG top, LONG right, LONG bottom) { return RECT{left, top, right, bottom}; }
std::string Describe(const RECT& rect);
bool SameRect(const RECT& a, const RECT& b);
std::string MessageName(UINT message);
std::string Names(const std::vector<UINT>& messages);

}  // namespace usertest
