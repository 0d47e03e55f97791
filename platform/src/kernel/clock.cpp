// The device clock behind Sleep, GetTickCount, GetLocalTime and GetSystemTime.
// Real: the host's local time and monotonic clock. Fixed: one unchanging local
// time, real ticks and sleeps. RunningFrom: a chosen start that runs on in real
// time. Manual: time, ticks and sleeps move only when CeClockAdvance moves them,
// so that timing rules are tested without waiting.
#include <ceemu.h>
#include <time.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kernel/parker.h"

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
    std::unique_lock<std::mutex> lock(mutex_);
    if (mode_ != CeClockMode::Manual) return;
    advanced_ += milliseconds;
    // Only the sleepers whose end has come: the others would only look and sleep on.
    Wakes wakes;
    for (const Sleeper* sleeper : sleepers_)
      if (sleeper->manual && sleeper->generation == generation_ && sleeper->target <= advanced_)
        wakes.Add(sleeper->parker);
    wakes.GiveUnlocked(lock);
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
    if (BlockedSleepers() >= count) return true;
    std::optional<Monotonic::time_point> deadline;
    if (timeoutMs != INFINITE) deadline = Monotonic::now() + Millis(timeoutMs);
    SleeperWait self{count, ce::Parker::Current()};
    sleeperWaits_.push_back(&self);
    bool enough = false;
    for (;;) {
      enough = BlockedSleepers() >= count;
      if (enough || (deadline && Monotonic::now() >= *deadline)) break;
      Block(lock, *self.parker, deadline);
    }
    std::erase(sleeperWaits_, &self);
    return enough;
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
    std::unique_lock<std::mutex> lock(mutex_);
    setup();
    mode_ = mode;
    ++generation_;
    // Sleepers look again at what is left of their sleep under the new mode.
    Wakes wakes;
    for (const Sleeper* sleeper : sleepers_) wakes.Add(sleeper->parker);
    wakes.GiveUnlocked(lock);
  }

  // A thread inside Sleep, as the mode it went to sleep under sees it. Lives on
  // the sleeping thread's stack while it is listed.
  struct Sleeper {
    uint64_t generation;
    bool manual;
    uint64_t target;  // manual: the advanced_ that ends the sleep
    std::shared_ptr<ce::Parker> parker;
  };

  // A thread in WaitForSleepers, waiting for `count` blocked sleepers.
  struct SleeperWait {
    unsigned count;
    std::shared_ptr<ce::Parker> parker;
  };

  // Threads blocked in Sleep under the current mode whose time has not come. A
  // sleeper of an earlier mode counts again once it has gone back to sleep.
  unsigned BlockedSleepers() const {
    unsigned count = 0;
    for (const Sleeper* sleeper : sleepers_)
      count += sleeper->generation == generation_ && (!sleeper->manual || sleeper->target > advanced_);
    return count;
  }

  // The parkers a call is to wake. They are woken with the lock let go: a thread
  // woken while the lock is held, running at once on the same core, would only
  // block on the lock and cost a second hand-off. Nothing is missed meanwhile: the
  // woken look again under the lock, and a parker keeps a wake given before its
  // thread blocks. Shared: the woken may move on before the wake.
  class Wakes {
   public:
    void Add(const std::shared_ptr<ce::Parker>& parker) { parkers_.push_back(parker); }
    bool Empty() const { return parkers_.empty(); }
    // Lets the lock go (when there is anyone to wake) and wakes them.
    void GiveUnlocked(std::unique_lock<std::mutex>& lock) {
      if (parkers_.empty()) return;
      lock.unlock();
      for (const auto& parker : parkers_) parker->Unpark();
      parkers_.clear();
    }

   private:
    std::vector<std::shared_ptr<ce::Parker>> parkers_;
  };

  // Lets the lock go, blocks until woken (or the deadline), and takes the lock again.
  static void Block(std::unique_lock<std::mutex>& lock, ce::Parker& parker,
                    std::optional<Monotonic::time_point> deadline = std::nullopt) {
    lock.unlock();
    parker.Park(deadline);
    lock.lock();
  }

  // Lists a sleeper and wakes whoever waits for as many sleepers as there now are.
  void EnterSleep(std::unique_lock<std::mutex>& lock, const Sleeper* sleeper) {
    sleepers_.push_back(sleeper);
    if (sleeperWaits_.empty()) return;
    unsigned blocked = BlockedSleepers();
    Wakes wakes;
    for (const SleeperWait* wait : sleeperWaits_)
      if (blocked >= wait->count) wakes.Add(wait->parker);
    if (wakes.Empty()) return;
    wakes.GiveUnlocked(lock);
    lock.lock();
  }

  void LeaveSleep(const Sleeper* sleeper) { std::erase(sleepers_, sleeper); }

  uint64_t SleepManual(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever);
  uint64_t SleepReal(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever);

  // Guards everything below. Waiting threads block on their own parkers, each
  // woken only when what it waits for may have come: a sleeper when its end has
  // come or the mode changed, a WaitForSleepers when a sleeper arrived.
  std::mutex mutex_;
  CeClockMode mode_ = CeClockMode::Real;
  uint64_t generation_ = 0;  // counts mode changes
  DeviceTime fixed_{};
  DeviceTime start_{};        // Manual and RunningFrom: the time the clock was set to
  Monotonic::time_point runningSince_{};
  DWORD tickOrigin_ = 0;
  uint64_t advanced_ = 0;     // all that CeClockAdvance ever moved; never goes back
  uint64_t manualBase_ = 0;   // advanced_ when the manual clock was set
  std::vector<const Sleeper*> sleepers_;
  std::vector<const SleeperWait*> sleeperWaits_;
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
  Sleeper self{generation, true, target, ce::Parker::Current()};
  EnterSleep(lock, &self);
  while (advanced_ < target && generation_ == generation) Block(lock, *self.parker);
  LeaveSleep(&self);
  if (advanced_ >= target) return 0;
  return forever ? remaining : remaining - (advanced_ - from);
}

// Sleeps in real time until `remaining` has passed or the mode changes; returns
// what is left (0 when done).
uint64_t DeviceClock::SleepReal(std::unique_lock<std::mutex>& lock, uint64_t remaining, bool forever) {
  uint64_t generation = generation_;
  auto switched = [&] { return generation_ != generation; };
  Sleeper self{generation, false, 0, ce::Parker::Current()};
  EnterSleep(lock, &self);
  if (forever) {
    while (!switched()) Block(lock, *self.parker);
    LeaveSleep(&self);
    return remaining;
  }
  auto deadline = Monotonic::now() + Millis(remaining);
  while (!switched() && Monotonic::now() < deadline) Block(lock, *self.parker, deadline);
  bool modeChanged = switched();
  LeaveSleep(&self);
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
