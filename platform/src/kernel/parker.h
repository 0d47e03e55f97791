// A thread's own place to block until another thread tells it to look again. It
// keeps one wake: a wake given before the thread blocks makes its next block
// return at once, so a waker never needs the waiter to be blocked yet. Waking a
// thread that is not blocked costs no system call, nor does blocking once woken.
//
// Callers keep their condition under a lock of their own and block in a loop:
// check under the lock, let the lock go, block, take the lock, check again. A
// block may also return without a wake (after a deadline, or a wake left over
// from an earlier round), which such a loop takes in its stride.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace ce {

class Parker {
 public:
  // The calling thread's parker, made on its first call. Shared, so that a waker
  // that let its lock go may still wake a thread that has meanwhile moved on.
  static std::shared_ptr<Parker> Current();

  // Blocks until a wake comes (or one came since the last return), the deadline
  // passes, or the host returns early. Only the owning thread blocks on it.
  void Park(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
  // Gives the owner its wake: its current or next Park returns.
  void Unpark();

 private:
  static constexpr int32_t kEmpty = 0;
  static constexpr int32_t kWoken = 1;
  static constexpr int32_t kParked = -1;
  std::atomic<int32_t> state_{kEmpty};
};

}  // namespace ce
