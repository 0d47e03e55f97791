// Running the emulated device's user-interface thread.
#pragma once

#include <atomic>
#include <thread>

// Dispatches every message waiting for this thread, paints included, until none is
// left. Returns false when WM_QUIT was seen.
bool PumpUntilIdle();

// Moves the manual device clock on by whole seconds, one second at a time, letting
// every item's tick thread do its pass and the paints that follow run after each step.
// tickThreads: how many tick threads sleep on the device clock.
void AdvanceDeviceSeconds(unsigned seconds, unsigned tickThreads);

// Keeps the manual device clock moving in the background while it lives, so that
// threads sleeping on it wake: a closing item window waits for its tick thread,
// which only ends after its sleep.
class ManualClockDriver {
 public:
  ManualClockDriver();
  ~ManualClockDriver();
  ManualClockDriver(const ManualClockDriver&) = delete;
  ManualClockDriver& operator=(const ManualClockDriver&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
