// Running the emulated device's user-interface thread.
#pragma once

// Dispatches every message waiting for this thread, paints included, until none is
// left. Returns false when WM_QUIT was seen.
bool PumpUntilIdle();

// Moves the manual device clock on by whole seconds, one second at a time, letting
// every item's tick thread do its pass and the paints that follow run after each step.
// tickThreads: how many tick threads sleep on the device clock.
void AdvanceDeviceSeconds(unsigned seconds, unsigned tickThreads);
