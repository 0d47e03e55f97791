// Small helpers for the kernel tests: threads that run a lambda, handles that
// close themselves, and SYSTEMTIME values written in one line.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kerneltest {

// A last-error value no call under test sets by itself.
constexpr DWORD kSentinelError = 0xC0FFEE;

// Closes a kernel handle when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// A thread made with CreateThread that runs a lambda. The destructor waits for
// the thread, so the lambda's captures outlive it.
class TestThread {
 public:
  explicit TestThread(std::function<DWORD()> body, DWORD* threadId = nullptr)
      : body_(std::make_unique<std::function<DWORD()>>(std::move(body))) {
    handle_ = CreateThread(nullptr, 0, &TestThread::Run, body_.get(), 0, threadId);
  }
  ~TestThread() {
    if (handle_) {
      WaitForSingleObject(handle_, INFINITE);
      CloseHandle(handle_);
    }
  }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  HANDLE handle() const { return handle_; }
  // Whether the thread ends within the (real) time given.
  bool EndsWithin(DWORD milliseconds) const { return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0; }

 private:
  static DWORD WINAPI Run(LPVOID body) { return (*static_cast<std::function<DWORD()>*>(body))(); }
  std::unique_ptr<std::function<DWORD()>> body_;
  HANDLE handle_ = nullptr;
};

inline SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                           WORD milliseconds = 0, WORD dayOfWeek = 0) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wDayOfWeek = dayOfWeek;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = milliseconds;
  return time;
}

inline bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
         a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
         a.wMilliseconds == b.wMilliseconds;
}

inline std::string Show(const SYSTEMTIME& t) {
  char text[64];
  snprintf(text, sizeof(text), "%04u-%02u-%02u (day %u) %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay,
           t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// Every test that changes the device clock puts it back to real time, with no
// hook and an empty sleep log.
class DeviceClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CeClockSetLocalTimeHook({});
    CeClockUseReal();
    CeClockClearSleepLog();
  }
  // Moves a manual clock on by more than one call can.
  static void AdvanceBy(uint64_t milliseconds) {
    while (milliseconds > 0) {
      DWORD step = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(milliseconds);
      CeClockAdvance(step);
      milliseconds -= step;
    }
  }
};

}  // namespace kerneltest
