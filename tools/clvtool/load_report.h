// The item's own loader, told in words: where a load stopped, which record it
// refused and why. info and check both read a clock file only through the loader
// (ItemSession) and describe what it noted, so they cannot disagree with it.
#pragma once

#include <cstdint>
#include <string>

#include "clockfile/loader.h"
#include "clvtool/item_session.h"

// 4812 as "4,812".
std::string GroupedNumber(uint64_t value);
// "ShortRead" etc. for a ReadFailure number; empty for others.
std::string ReadFailureName(int number);
// Why the loader refused a record, in words: "the zlib stream is damaged (Adler-32
// mismatch)".
std::string RecordFaultText(const RecordNote& record);

struct LoadStop {
  bool stopped = false;  // the load did not read the whole file or refused a part of it
  bool refusal = false;  // what stopped it is a refused record or layer count, not missing bytes
  uint64_t offset = 0;   // the first byte of what could not be read or was refused
  int record = -1;       // the refused or unreadable record, or -1
  int entry = -1;        // the layer table entry that could not be read, or -1
  std::string where;     // "record 2 at byte 4,812"
  std::string reason;    // "the zlib stream is damaged (Adler-32 mismatch)"
  std::string Line() const { return where + ": " + reason; }
};

// What stopped a load, from its outcome and the loader's notes; fileSize is the
// clock file's size in bytes. A load that read the whole file is not stopped,
// whether its buffers could be made or not.
LoadStop DescribeStop(const LoadOutcome& outcome, const LoadNotes& notes, uint64_t fileSize);
