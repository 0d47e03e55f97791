// Decompression of the image records' zlib streams, on one zlib stream that a load
// keeps for all its records.
#pragma once

#include <windows.h>
#include <zlib.h>

// A raw-deflate stream made once and reset for each record: the zlib header and the
// Adler-32 trailer are read here, so that each record costs neither zlib's set-up
// and tear-down nor its copy of the last 32 KB into a window no later call reads.
class RecordStream {
 public:
  RecordStream();
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // zlib's uncompress of size bytes at data into *length bytes at pixels: the same
  // result and the same *length for every input, damaged or not.
  int Uncompress(BYTE* pixels, uLongf* length, const BYTE* data, DWORD size);

 private:
  z_stream stream_;
  bool ready_;  // inflateInit2 succeeded; otherwise every record goes to uncompress
};

// The Adler-32 of count bytes (RFC 1950), as zlib's adler32 computes it.
DWORD RecordCheckValue(const BYTE* bytes, DWORD count);
