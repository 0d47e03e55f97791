// One zlib stream for a load's records. zlib's uncompress makes a stream for each
// record, allocates its window and copies the last 32 KB of the output into it, and
// has the Adler-32 summed by zlib's own loop; here the stream is made once and reset,
// asked to finish in one call (so no window is kept), and the check value is summed
// by the fastest routine at hand. What each input gives is uncompress's own answer.
#include "clockfile/record_stream.h"

#if defined(ZENTICK_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <cstring>

namespace {

// The zlib header (RFC 1950): method deflate, a window of at most 32 KB, the check
// bits right, no preset dictionary. zlib refuses every other header as damaged data
// (a preset dictionary, which uncompress cannot give, included).
constexpr DWORD kStreamHeaderSize = 2;
constexpr DWORD kStreamTrailerSize = 4;

bool HeaderIsTaken(const BYTE* data) {
  const unsigned method = data[0];
  const unsigned flags = data[1];
  if (((method << 8) | flags) % 31 != 0) return false;
  if ((method & 0x0F) != Z_DEFLATED) return false;
  if ((method >> 4) + 8 > MAX_WBITS) return false;
  return (flags & 0x20) == 0;
}

DWORD StoredCheckValue(const BYTE* trailer) {
  return static_cast<DWORD>(trailer[0]) << 24 | static_cast<DWORD>(trailer[1]) << 16 |
         static_cast<DWORD>(trailer[2]) << 8 | trailer[3];
}

// uncompress's answer when the input ran out before the stream's end: the room was
// filled (Z_BUF_ERROR, it may want more) or not (Z_DATA_ERROR, the stream is cut).
int EndedEarly(const z_stream& stream) { return stream.avail_out == 0 ? Z_BUF_ERROR : Z_DATA_ERROR; }

}  // namespace

DWORD RecordCheckValue(const BYTE* bytes, DWORD count) {
#if defined(ZENTICK_HAVE_LIBDEFLATE)
  return libdeflate_adler32(1, bytes, count);
#else
  return static_cast<DWORD>(adler32(adler32(0, Z_NULL, 0), bytes, count));
#endif
}

RecordStream::RecordStream() {
  std::memset(&stream_, 0, sizeof(stream_));
  ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
}

RecordStream::~RecordStream() {
  if (ready_) inflateEnd(&stream_);
}

int RecordStream::Uncompress(BYTE* pixels, uLongf* length, const BYTE* data, DWORD size) {
  // No room at all: uncompress decodes into a byte of its own to tell an empty
  // stream from a longer one; it is left to do so.
  if (!ready_ || *length == 0) return uncompress(pixels, length, data, size);
  const uLongf room = *length;
  *length = 0;
  if (size < kStreamHeaderSize || !HeaderIsTaken(data)) return Z_DATA_ERROR;

  if (inflateReset(&stream_) != Z_OK) return Z_STREAM_ERROR;
  stream_.next_in = const_cast<Bytef*>(data + kStreamHeaderSize);
  stream_.avail_in = size - kStreamHeaderSize;
  stream_.next_out = pixels;
  stream_.avail_out = static_cast<uInt>(room);
  const int result = inflate(&stream_, Z_FINISH);
  *length = stream_.total_out;
  switch (result) {
    case Z_STREAM_END:
      break;
    case Z_OK:
    case Z_BUF_ERROR:
      return EndedEarly(stream_);
    case Z_NEED_DICT:
      return Z_DATA_ERROR;
    default:
      return result;  // Z_DATA_ERROR, Z_MEM_ERROR
  }
  // The deflate data ended; the Adler-32 of all the output follows it.
  if (stream_.avail_in < kStreamTrailerSize) return EndedEarly(stream_);
  const DWORD produced = static_cast<DWORD>(stream_.total_out);
  return RecordCheckValue(pixels, produced) == StoredCheckValue(stream_.next_in) ? Z_OK : Z_DATA_ERROR;
}
