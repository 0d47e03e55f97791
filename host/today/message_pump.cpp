#include "today/message_pump.h"

#include <ceemu.h>
#include <windows.h>

#include <chrono>

bool PumpUntilIdle() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void AdvanceDeviceSeconds(unsigned seconds, unsigned tickThreads) {
  for (unsigned i = 0; i < seconds; ++i) {
    CeClockWaitForSleepers(tickThreads, 5000);
    CeClockAdvance(1000);
    // Each thread wakes, works and goes back to sleep; then its invalidations are painted.
    CeClockWaitForSleepers(tickThreads, 5000);
    PumpUntilIdle();
  }
}

ManualClockDriver::ManualClockDriver()
    : thread_([this] {
        while (!stop_) {
          CeClockAdvance(250);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }) {}

ManualClockDriver::~ManualClockDriver() {
  stop_ = true;
  thread_.join();
}
