// Reads a clock file's bytes directly, the way the item's loader walks them, to say
// what the file holds and where and why a load would stop. For diagnosis only: the
// item's own loader decides what loads (clvtool check).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct InspectedEntry {
  int16_t kind = 0;
  float x = 0, y = 0, pivotX = 0, pivotY = 0;
};

struct InspectedRecord {
  uint64_t offset = 0;
  bool headerRead = false;  // all 32 header bytes present
  bool magicOk = false;
  int32_t format = 0;
  uint32_t uncompressedSize = 0;
  uint32_t compressedSize = 0;
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool dataRead = false;    // all compressedSize bytes present
  std::string dataStatus;   // "ok", or what zlib found
  uint64_t inflatedBytes = 0;
  std::vector<std::string> refusals;  // what makes the item's loader refuse the record
  std::vector<std::string> doubts;    // faults the loader may refuse, cut or step over
};

struct InspectedClock {
  uint64_t fileSize = 0;
  bool magicOk = false;
  bool formatOk = false;
  int format = -1;  // -1: missing
  bool headerRead = false;
  int layerCount = 0;
  int width = 0;
  int height = 0;
  std::vector<InspectedEntry> entries;
  std::vector<InspectedRecord> records;
  int secondsStart = 0;  // from the entries read, as the loader derives it
  // Where reading stopped, or empty when the whole file was read.
  std::string stopReason;
  uint64_t stopOffset = 0;
  // The ReadFailure number the item would raise at the first failure (0: none, or a
  // failure before the guarded reading such as a wrong magic).
  int firstFailure = 0;
  int firstFailureLayer = -1;
  std::vector<std::string> problems;  // about the clock as a whole
  uint64_t trailingBytes = 0;
  bool wouldLoad = false;
};

InspectedClock InspectClockBytes(const std::vector<uint8_t>& bytes);

// "ShortRead" etc. for a ReadFailure number; empty for others.
std::string ReadFailureName(int number);
