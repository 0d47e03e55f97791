// The device clock behind Sleep, GetTickCount, GetLocalTime and GetSystemTime.
// Real: the host's local time and monotonic clock. Fixed: one unchanging local
// time, real ticks and sleeps. RunningFrom: a chosen start that runs on in real
// time. Manual: time, ticks and sleeps move only when CeClockAdvance moves them,
// so that timing rules are tested without waiting.
#include <ceemu.h>
#include <time.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <list>
#include <thread>

namespace {

namespace chr = std::chrono;
using Millis = chr::milliseconds;
using DeviceTime = chr::sys_time<Millis>;  // device local time; the device has no time zones
using Monotonic = chr::steady_clock;

// The range SYSTEMTIME covers on the platform.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

bool ToDeviceTime(const SYSTEMTIME* time, DeviceTime* out) {
  if (!time) return false;
  if (time->wYear < kFirstYear || time->wYear > kLastYear) return false;
  chr::year_month_day date{chr::year{time->wYear}, chr::month{time->wMonth}, chr::day{time->wDay}};
  if (!date.ok()) return false;
  if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59 || time->wMilliseconds > 999) return false;
  *out = DeviceTime(chr::sys_days(date)) + chr::hours(time->wHour) + chr::minutes(time->wMinute) +
         chr::seconds(time->wSecond) + Millis(time->wMilliseconds);
  return true;
}

// Splits a device time into its fields, the day of the week (0 = Sunday) from the date.
SYSTEMTIME FromDeviceTime(DeviceTime time) {
  auto days = chr::floor<chr::days>(time);
  chr::year_month_day date{days};
  chr::hh_mm_ss<Millis> clock{time - days};
  SYSTEMTIME out{};
  out.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  out.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  out.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  out.wDayOfWeek = static_cast<WORD>(chr::weekday{days}.c_encoding());
  out.wHour = static_cast<WORD>(clock.hours().count());
  out.wMinute = static_cast<WORD>(clock.minutes().count());
  out.wSecond = static_cast<WORD>(clock.seconds().count());
  out.wMilliseconds = static_cast<WORD>(clock.subseconds().count());
  return out;
}

SYSTEMTIME HostLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  SYSTEMTIME out{};
  out.wYear = static_cast<WORD>(local.tm_year + 1900);
  out.wMonth = static_cast<WORD>(local.tm_mon + 1);
  out.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out.wDay = static_cast<WORD>(local.tm_mday);
  out.wHour = static_cast<WORD>(local.tm_hour);
  out.wMinute = static_cast<WORD>(local.tm_min);
  // A leap second shows as the last second of its minute.
  out.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  out.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
  return out;
}

class DeviceClock {
 public:
  static DeviceClock& Instance() {
    static DeviceClock* clock = new DeviceClock();  // never destroyed: threads may sleep during exit
    return *clock;
  }

  void UseReal() { Switch([] {}, CeClockMode::Real); }
  void UseFixed(DeviceTime time) { Switch([&] { fixed_ = time; }, CeClockMode::Fixed); }
  void UseManual(DeviceTime start, DWORD tickOrigin) {
    Switch(
        [&] {
          start_ = start;
          tickOrigin_ = tickOrigin;
          manualBase_ = advanced_;
        },
        CeClockMode::Manual);
  }
  void UseRunningFrom(DeviceTime start) {
    Switch(
        [&] {
          start_ = start;
          runningSince_ = Monotonic::now();
        },
        CeClockMode::RunningFrom);
  }

  CeClockMode Mode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_;
  }

  void Advance(DWORD milliseconds) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (mode_ != CeClockMode::Manual) return;
      advanced_ += milliseconds;
    }
    changed_.notify_all();
  }

  DWORD TickCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ == CeClockMode::Manual) return tickOrigin_ + static_cast<DWORD>(advanced_ - manualBase_);
    // The counter wraps at 2^32 like the device's.
    return static_cast<DWORD>(chr::duration_cast<Millis>(Monotonic::now().time_since_epoch()).count());
  }

  SYSTEMTIME LocalTime() {
    std::unique_lock<std::mutex> lock(mutex_);
    switch (mode_) {
      case CeClockMode::Real:
        lock.unlock();
        return HostLocalTime();
      case CeClockMode::Fixed:
        return FromDeviceTime(fixed_);
      case CeClockMode::Manual:
        return FromDeviceTime(start_ + Millis(advanced_ - manualBase_));
      case CeClockMode::RunningFrom:
        return FromDeviceTime(start_ + chr::duration_cast<Millis>(Monotonic::now() - runningSince_));
    }
    return SYSTEMTIME{};
  }

  // The hook to run before a GetLocalTime reads the time: set, and the clock manual.
  std::shared_ptr<const std::function<void()>> LocalTimeHook() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_ == CeClockMode::Manual ? hook_ : nullptr;
  }

  void SetLocalTimeHook(std::function<void()> hook) {
    auto shared = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(shared);
  }

  void Sleep(DWORD milliseconds);

  bool WaitForSleepers(unsigned count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto enough = [&] { return BlockedSleepers() >= count; };
    if (timeoutMs == INFINITE) {
      changed_.wait(lock, enough);
      return true;
    }
    return changed_.wait_for(lock, Millis(timeoutMs), enough);
  }

  std::vector<DWORD> SleepLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleepLog_;
  }

  void ClearSleepLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    sleepLog_.clear();
  }

 private:
  template <typename Setup>
  void Switch(Setup setup, CeClockMode mode) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      setup();
      mode_ = mode;
      ++generation_;
    }
    // Sleepers look again at what is left of their sleep under the new mode.
    changed_.notify_all();
  }

  // A thread inside Sleep, as the mode it went to sleep under sees it.
  struct Sleeper {
    uint64_t generation;
    bool manual;
    uint64_t target;  // manual: the advanced_ that ends the sleep
  };

  // Threads blocked in Sleep under the current mode whose time has not come. A
  // sleeper of an earlier mode counts again once it has gone back to sleep.
  unsigned BlockedSleepers() const {
    unsigned count = 0;
    for (const Sleeper& sleeper : sleepers_)
      count += sleeper.generation == generation_ && (!sleeper.manual || sleeper.target > advanced_);
    return count;
  }

  // Wakes whoever waits for sleepers, with the lock let go: a thread woken while
  // the lock is held would only block on it again, a second hand-off for nothing.
  // The sleeper then waits by its predicate, so nothing that happens meanwhile is
  // missed.
  void AnnounceSleeper(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    changed_.notify_all();
    lock.lock();
  }

  uint64_t SleepManual(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever);
  uint64_t SleepReal(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever);

  std::mutex mutex_;
  // Signalled when the manual clock moves, the mode changes or a sleeper arrives.
  std::condition_variable changed_;
  CeClockMode mode_ = CeClockMode::Real;
  uint64_t generation_ = 0;  // counts mode changes
  DeviceTime fixed_{};
  DeviceTime start_{};        // Manual and RunningFrom: the time the clock was set to
  Monotonic::time_point runningSince_{};
  DWORD tickOrigin_ = 0;
  uint64_t advanced_ = 0;     // all that CeClockAdvance ever moved; never goes back
  uint64_t manualBase_ = 0;   // advanced_ when the manual clock was set
  std::list<Sleeper> sleepers_;
  std::vector<DWORD> sleepLog_;
  std::shared_ptr<const std::function<void()>> hook_;
};

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Sleeps on the manual clock until it has moved `remaining` on or the mode changes;
// returns what is left (0 when done).
uint64_t DeviceClock::SleepManual(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever) {
  uint64_t from = advanced_;
  uint64_t target = forever ? kNever : from + remaining;
  uint64_t generation = generation_;
  auto entry = sleepers_.insert(sleepers_.end(), Sleeper{generation, true, target});
  AnnounceSleeper(lock);
  changed_.wait(lock, [&] { return advanced_ >= target || generation_ != generation; });
  sleepers_.erase(entry);
  if (advanced_ >= target) return 0;
  return forever ? remaining : remaining - (advanced_ - from);
}

// Sleeps in real time until `remaining` has passed or the mode changes; returns
// what is left (0 when done).
uint64_t DeviceClock::SleepReal(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever) {
  uint64_t generation = generation_;
  auto switched = [&] { return generation_ != generation; };
  auto entry = sleepers_.insert(sleepers_.end(), Sleeper{generation, false, 0});
  AnnounceSleeper(lock);
  if (forever) {
    changed_.wait(lock, switched);
    sleepers_.erase(entry);
    return remaining;
  }
  auto deadline = Monotonic::now() + Millis(remaining);
  bool modeChanged = changed_.wait_until(lock, deadline, switched);
  sleepers_.erase(entry);
  auto now = Monotonic::now();
  if (!modeChanged || now >= deadline) return 0;
  return static_cast<uint64_t>(chr::ceil<Millis>(deadline - now).count());
}

void DeviceClock::Sleep(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (mode_ == CeClockMode::Manual) sleepLog_.push_back(milliseconds);
  if (milliseconds == 0) {
    lock.unlock();
    std::this_thread::yield();
    return;
  }
  // INFINITE never ends, under any mode.
  bool forever = milliseconds == INFINITE;
  uint64_t remaining = milliseconds;
  while (remaining > 0) {
    remaining = mode_ == CeClockMode::Manual ? SleepManual(lock, remaining, forever)
                                             : SleepReal(lock, remaining, forever);
  }
}

// A hook that reads the time itself gets the time without running again.
thread_local bool inLocalTimeHook = false;

}  // namespace

void Sleep(DWORD milliseconds) { DeviceClock::Instance().Sleep(milliseconds); }

DWORD GetTickCount(void) { return DeviceClock::Instance().TickCount(); }

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  if (!inLocalTimeHook) {
    if (auto hook = DeviceClock::Instance().LocalTimeHook()) {
      struct Guard {
        Guard() { inLocalTimeHook = true; }
        ~Guard() { inLocalTimeHook = false; }
      } guard;
      (*hook)();
    }
  }
  *time = DeviceClock::Instance().LocalTime();
}

// The device keeps no time zone: its system time is its local time.
void GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  *time = DeviceClock::Instance().LocalTime();
}

void CeClockUseReal(void) { DeviceClock::Instance().UseReal(); }

BOOL CeClockUseFixed(const SYSTEMTIME* time) {
  DeviceTime at;
  if (!ToDeviceTime(time, &at)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceClock::Instance().UseFixed(at);
  return TRUE;
}

BOOL CeClockUseManual(const SYSTEMTIME* start, DWORD tickOrigin) {
  DeviceTime at;
  if (!ToDeviceTime(start, &at)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceClock::Instance().UseManual(at, tickOrigin);
  return TRUE;
}

BOOL CeClockUseRunningFrom(const SYSTEMTIME* start) {
  DeviceTime at;
  if (!ToDeviceTime(start, &at)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceClock::Instance().UseRunningFrom(at);
  return TRUE;
}

CeClockMode CeClockGetMode() { return DeviceClock::Instance().Mode(); }

void CeClockAdvance(DWORD milliseconds) { DeviceClock::Instance().Advance(milliseconds); }

BOOL CeClockWaitForSleepers(unsigned count, DWORD timeoutMs) {
  return DeviceClock::Instance().WaitForSleepers(count, timeoutMs) ? TRUE : FALSE;
}

std::vector<DWORD> CeClockSleepLog() { return DeviceClock::Instance().SleepLog(); }

void CeClockClearSleepLog() { DeviceClock::Instance().ClearSleepLog(); }

void CeClockSetLocalTimeHook(std::function<void()> hook) { DeviceClock::Instance().SetLocalTimeHook(std::move(hook)); }
