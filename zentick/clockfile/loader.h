// Loads the clock file named by the settings into the item's state.
#pragma once

#include <windows.h>

#include "clockfile/clock_format.h"

// The numbers a failed read raises; they become ItemError.detail.
enum ReadFailureCode : LONG {
  ShortRead = 1,
  RecordSizeUnreadable = 2,
  RecordTruncated = 3,
  RecordInvalid = 4,
  SeekFailed = 5,
};

// Raised by ReadExact and ReadImageRecord, caught once in LoadClockFile.
struct ReadFailure {
  ReadFailureCode code;
};

void LoadClockFile();
void ReadExact(HANDLE file, void* destination, DWORD count);
void ReadImageRecord(HANDLE file, ClockLayer* layer);
// record holds recordSize bytes: the 32-byte header and the data it was read with.
// Returns the bytes of pixel data produced, 0 when the record is refused.
DWORD DecodeImageRecord(const BYTE* record, DWORD recordSize, ClockLayer* layer);
