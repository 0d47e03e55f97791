// The record check's verdict on a record's stream is uncompress's: a stream is taken
// exactly when uncompress, given the room the check gives it, answers Z_OK with some
// bytes, and the image then holds uncompress's bytes, the rest transparent. Checked
// over every byte of a stream damaged four ways and every cut of it.
#include <zlib.h>

#include <string>

#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::Bytes;

constexpr int32_t kSide = 6;
constexpr uint32_t kImageBytes = kSide * kSide * 4;

class StreamVerdictTest : public LoaderTest {
 protected:
  void ExpectVerdictOfUncompress(const Bytes& stream, const std::string& what) {
    SCOPED_TRACE(what);
    fixture::LayerContent layer = Layer(Image, kSide, kSide);
    layer.data = stream;
    const Bytes record = fixture::BuildImageRecord(layer);
    ClockLayer entry = {};
    entry.kind = layer.kind;
    const RecordSetting setting = {kSide, kSide, &entry};
    DWORD produced = 0;
    const RecordFault fault =
        CheckImageRecord(record.data(), static_cast<DWORD>(record.size()), setting, &entry, &produced);

    Bytes expected(kImageBytes, 0);
    uLongf length = kImageBytes;
    const int result = uncompress(expected.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
    const bool taken = result == Z_OK && length > 0;
    ++(taken ? taken_ : refused_);
    ASSERT_EQ(fault == RecordSound, taken) << "fault " << fault << ", zlib " << result;
    if (taken) {
      EXPECT_EQ(produced, length);
      EXPECT_TRUE(ImageHolds(entry.image, expected));
    }
    DestroySurface(&entry.image);
  }
  int taken_ = 0;
  int refused_ = 0;
};

TEST_F(StreamVerdictTest, EveryDamagedByteAndEveryCutIsJudgedAsUncompressJudgesIt) {
  const Bytes pixels = fixture::PatternPixels(kSide * kSide, 1);
  for (const Bytes& whole : {fixture::Compress(pixels), fixture::Compress(Bytes(pixels.begin(), pixels.begin() + 40))}) {
    for (size_t at = 0; at < whole.size(); ++at) {
      for (uint8_t change : {0x01, 0x10, 0x80, 0xFF}) {
        Bytes stream = whole;
        stream[at] ^= change;
        ExpectVerdictOfUncompress(stream, "byte " + std::to_string(at) + " ^ " + std::to_string(change));
        if (HasFatalFailure()) return;
      }
    }
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      ExpectVerdictOfUncompress(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                                "cut to " + std::to_string(cut));
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(taken_, 2);
  EXPECT_GT(refused_, 100);
}

}  // namespace
}  // namespace loader_test
