// What the two clock fuzzers share: a device of their own, the input written as the
// clock file the item opens, the item's state as LoadSettings leaves it for a load,
// and the checks every load must pass whatever the bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Makes a temporary device root with its \Windows\ folder, the platform's root for
// the whole run, removed when the fuzzer exits. Call once, from LLVMFuzzerInitialize.
void MakeFuzzDevice();
// The host path of that root.
const std::string& FuzzDeviceRoot();

// Writes the bytes through the platform's files as the clock file "fuzz" in the
// module folder \Windows\, where LoadClockFile will look for it.
void WriteFuzzClockFile(const uint8_t* data, size_t size);
// The item's state as LoadSettings leaves it for a load of that clock file.
void PrepareFuzzClockLoad(BOOL showSecondHand);

// The load ended in one of its outcomes.
bool IsKnownLoadOutcome(DWORD code);
// Aborts unless the clock file can be opened exclusively again: the loader closed it
// whatever the outcome.
void CheckFuzzClockFileClosed();
