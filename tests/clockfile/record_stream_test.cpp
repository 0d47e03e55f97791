// The load's own zlib stream against zlib's uncompress: for sound streams, damaged
// ones, cut ones, odd headers and every room, the same result, the same length and
// the same bytes in the output buffer, record after record on one stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "clockfile/record_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Deflate(const Bytes& data, int level, int strategy, const Bytes* dictionary = nullptr) {
  z_stream stream = {};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, strategy), Z_OK);
  if (dictionary != nullptr) {
    EXPECT_EQ(deflateSetDictionary(&stream, dictionary->data(), static_cast<uInt>(dictionary->size())), Z_OK);
  }
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Pixels like a clock's: runs of transparent, of one colour, and noise.
Bytes ClockLikePixels(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < bytes) {
    const int kind = static_cast<int>(random() % 3);
    const size_t run = 4 * (1 + random() % 40);
    const uint8_t colour = static_cast<uint8_t>(random());
    for (size_t i = 0; i < run && out.size() < bytes; ++i) {
      out.push_back(kind == 0 ? 0 : kind == 1 ? colour : static_cast<uint8_t>(random()));
    }
  }
  return out;
}

struct Outcome {
  int result;
  uLongf length;
  Bytes pixels;
};

constexpr uint8_t kUntouched = 0xA5;

Outcome ByUncompress(const Bytes& data, uLongf room) {
  Outcome outcome{0, room, Bytes(room + 8, kUntouched)};
  outcome.result = uncompress(outcome.pixels.data(), &outcome.length, data.data(), static_cast<uLong>(data.size()));
  return outcome;
}

Outcome ByStream(RecordStream* stream, const Bytes& data, uLongf room) {
  Outcome outcome{0, room, Bytes(room + 8, kUntouched)};
  outcome.result = stream->Uncompress(outcome.pixels.data(), &outcome.length, data.data(),
                                      static_cast<DWORD>(data.size()));
  return outcome;
}

// One stream for every case, as a load keeps one for all its records: a case must
// not be changed by the ones before it, damaged or not.
class RecordStreamTest : public ::testing::Test {
 protected:
  void ExpectAsUncompress(const Bytes& data, uLongf room, const std::string& what) {
    SCOPED_TRACE(what + ", room " + std::to_string(room));
    const Outcome expected = ByUncompress(data, room);
    const Outcome actual = ByStream(&stream_, data, room);
    ++compared_;
    if (expected.result == Z_OK) ++sound_;
    ASSERT_EQ(actual.result, expected.result);
    ASSERT_EQ(actual.length, expected.length);
    ASSERT_EQ(actual.pixels, expected.pixels) << "the bytes written differ";
  }

  // Rooms around the stream's own length, none at all, and far more.
  void ExpectAsUncompressInEveryRoom(const Bytes& data, size_t length, const std::string& what) {
    const uLongf rooms[] = {0, 1, length > 1 ? length - 1 : 1, length, length + 1, length * 2 + 300};
    for (uLongf room : rooms) ExpectAsUncompress(data, room, what);
  }

  RecordStream stream_;
  int compared_ = 0;
  int sound_ = 0;
};

TEST_F(RecordStreamTest, SoundStreamsOfEveryKindOfBlock) {
  const struct {
    int level;
    int strategy;
    const char* name;
  } makers[] = {{0, Z_DEFAULT_STRATEGY, "stored"},  {1, Z_DEFAULT_STRATEGY, "fast"},
                {6, Z_DEFAULT_STRATEGY, "default"}, {9, Z_FIXED, "fixed codes"},
                {9, Z_RLE, "runs"},                 {9, Z_HUFFMAN_ONLY, "literals only"}};
  const size_t lengths[] = {0, 1, 3, 257, 4096, 70000, 200000};
  for (const auto& maker : makers) {
    for (size_t length : lengths) {
      const Bytes pixels = ClockLikePixels(length, static_cast<uint32_t>(length) + 7);
      const Bytes data = Deflate(pixels, maker.level, maker.strategy);
      ExpectAsUncompressInEveryRoom(data, length, std::string(maker.name) + " of " + std::to_string(length));
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(sound_, 0);
}

TEST_F(RecordStreamTest, TrailingBytesAfterTheStreamAreIgnoredAsUncompressIgnoresThem) {
  const Bytes pixels = ClockLikePixels(5000, 3);
  Bytes data = Deflate(pixels, 6, Z_DEFAULT_STRATEGY);
  data.insert(data.end(), {1, 2, 3, 4, 5, 6, 7});
  ExpectAsUncompressInEveryRoom(data, pixels.size(), "trailing bytes");
  EXPECT_GT(sound_, 0);
}

// Cut at every length: inside the header, the deflate data and the check value.
TEST_F(RecordStreamTest, EveryCutOfAStream) {
  for (int level : {0, 6}) {
    const Bytes pixels = ClockLikePixels(3000, 11);
    const Bytes whole = Deflate(pixels, level, Z_DEFAULT_STRATEGY);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      const Bytes data(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      ExpectAsUncompressInEveryRoom(data, pixels.size(), "level " + std::to_string(level) + " cut to " +
                                                             std::to_string(cut));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of a small stream changed in a few ways: headers zlib refuses, damaged
// codes, distances too far back, a wrong check value.
TEST_F(RecordStreamTest, EveryByteOfAStreamDamaged) {
  const Bytes pixels = ClockLikePixels(600, 5);
  for (int level : {1, 9}) {
    const Bytes whole = Deflate(pixels, level, Z_DEFAULT_STRATEGY);
    for (size_t at = 0; at < whole.size(); ++at) {
      for (uint8_t change : {0x01, 0x10, 0x80, 0xFF}) {
        Bytes data = whole;
        data[at] ^= change;
        ExpectAsUncompressInEveryRoom(data, pixels.size(), "level " + std::to_string(level) + " byte " +
                                                               std::to_string(at) + " ^ " + std::to_string(change));
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(compared_, sound_);
}

TEST_F(RecordStreamTest, HeadersZlibRefusesOrTakes) {
  const Bytes pixels = ClockLikePixels(900, 9);
  const Bytes sound = Deflate(pixels, 6, Z_DEFAULT_STRATEGY);
  const Bytes dictionary = ClockLikePixels(64, 1);
  const Bytes withDictionary = Deflate(pixels, 6, Z_DEFAULT_STRATEGY, &dictionary);
  ExpectAsUncompressInEveryRoom(withDictionary, pixels.size(), "a preset dictionary");
  // Every header of two bytes, over the sound stream's deflate data.
  for (int method = 0; method < 256; ++method) {
    for (int flags = 0; flags < 256; ++flags) {
      Bytes data = sound;
      data[0] = static_cast<uint8_t>(method);
      data[1] = static_cast<uint8_t>(flags);
      ExpectAsUncompress(data, static_cast<uLongf>(pixels.size()),
                         "header " + std::to_string(method) + " " + std::to_string(flags));
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(sound_, 1) << "some headers besides the usual one are taken";
  EXPECT_GT(compared_, sound_);
}

TEST_F(RecordStreamTest, RandomBytesAndRandomDamage) {
  std::mt19937 random(2026);
  for (int trial = 0; trial < 3000; ++trial) {
    const size_t length = random() % 3000;
    const Bytes pixels = ClockLikePixels(length, static_cast<uint32_t>(trial));
    Bytes data = Deflate(pixels, static_cast<int>(random() % 10), Z_DEFAULT_STRATEGY);
    const int damage = static_cast<int>(random() % 4);
    for (int i = 0; i < damage && !data.empty(); ++i) data[random() % data.size()] = static_cast<uint8_t>(random());
    if (trial % 5 == 0) {  // pure noise behind a header zlib takes
      data.assign(2 + random() % 200, 0);
      for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
      data[0] = 0x78;
      data[1] = 0x9C;
    }
    // Half the rooms hold the whole image, the others any size up to a little more.
    const uLongf room = static_cast<uLongf>(trial % 2 == 0 ? length + random() % 50 : random() % (length + 50));
    ExpectAsUncompress(data, room, "trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(sound_, 100);
  EXPECT_GT(compared_ - sound_, 100);
}

TEST(RecordCheckValueTest, IsZlibsAdler32) {
  for (size_t length : {0, 1, 15, 16, 17, 5551, 5552, 5553, 100000, 300001}) {
    const Bytes bytes = length == 100000 ? Bytes(length, 0xFF) : ClockLikePixels(length, static_cast<uint32_t>(length));
    const uLong expected = adler32(adler32(0, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
    EXPECT_EQ(RecordCheckValue(bytes.data(), static_cast<DWORD>(bytes.size())), expected) << length << " bytes";
  }
}

}  // namespace
