// Parkers on the host's futex: one 32-bit word per thread, empty, woken or parked.
// Park turns empty into parked (or takes a waiting wake) and sleeps in the kernel
// only while the word says parked; Unpark sets woken and enters the kernel only
// when the owner is parked.
#include "kernel/parker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace ce {

namespace {

// The steady clock is the host's CLOCK_MONOTONIC, the clock FUTEX_WAIT_BITSET's
// absolute deadlines are read on.
timespec MonotonicTimespec(std::chrono::steady_clock::time_point at) {
  auto since = at.time_since_epoch();
  if (since.count() < 0) return timespec{0, 0};
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

// Sleeps while *word still holds `expected`; returns on a wake, a signal, the
// deadline, or at once when the word has already changed.
void FutexWait(std::atomic<int32_t>* word, int32_t expected,
               const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  timespec until{};
  if (deadline) until = MonotonicTimespec(*deadline);
  syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_BITSET_PRIVATE, expected,
          deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void FutexWakeOne(std::atomic<int32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free,
              "the futex word is the atomic itself");

}  // namespace

namespace {

// The thread's parker, and whether it is gone: a call made while the thread is
// ending, after its thread-local objects went (a destructor that sleeps), gets a
// parker of its own for that call.
thread_local bool threadParkerGone = false;
struct ThreadParker {
  std::shared_ptr<Parker> parker = std::make_shared<Parker>();
  ~ThreadParker() { threadParkerGone = true; }
};

}  // namespace

std::shared_ptr<Parker> Parker::Current() {
  if (threadParkerGone) return std::make_shared<Parker>();
  thread_local ThreadParker mine;
  return mine.parker;
}

void Parker::Park(std::optional<std::chrono::steady_clock::time_point> deadline) {
  // Woken before: take the wake (woken -> empty) and return.
  if (state_.fetch_sub(1, std::memory_order_acquire) == kWoken) return;
  // Now parked. A wake from here on flips the word to woken and enters the kernel.
  if (!deadline || std::chrono::steady_clock::now() < *deadline) FutexWait(&state_, kParked, deadline);
  // Whatever ended the sleep, the word goes back to empty; a wake given meanwhile
  // is taken with it.
  state_.exchange(kEmpty, std::memory_order_acquire);
}

void Parker::Unpark() {
  if (state_.exchange(kWoken, std::memory_order_release) == kParked) FutexWakeOne(&state_);
}

}  // namespace ce
