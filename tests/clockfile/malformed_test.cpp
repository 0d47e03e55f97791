// Inputs that break a loader without its guards (an overrun, a wrapped size, a
// huge allocation), kept in malformed/ and named for what they break. Each is
// replayed as the clock file and must end in its expected outcome; every file in
// the folder must be listed here, so none is silently skipped. Add any input the
// fuzz target finds here, with its outcome.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "loader_fixture.h"

namespace loader_test {
namespace {

struct MalformedCase {
  const char* file;
  DWORD code;
  LONG detail;
};

const MalformedCase kMalformed[] = {
    // More entries than the table's 30, read on into the rest of the item's state.
    {"layer-count-255-overruns-layer-table.clv", kErrorReadFailure, RecordInvalid},
    {"layer-count-31-one-past-layer-table.clv", kErrorReadFailure, RecordInvalid},
    // 32 + compressedSize wrapped to a buffer smaller than the header it then decodes.
    {"compressed-size-wraps-record-size-to-zero.clv", kErrorReadFailure, RecordTruncated},
    {"compressed-size-wraps-record-size-below-header.clv", kErrorReadFailure, RecordTruncated},
    // Sizes that asked for gigabytes the file could never fill.
    {"compressed-size-asks-for-4-gib-record.clv", kErrorReadFailure, RecordTruncated},
    // A size field of 4 GiB over a whole image: zlib is given room for the image
    // alone, which the stream fills exactly, so the clock loads.
    {"uncompressed-size-asks-for-4-gib-pixels.clv", kErrorNone, kEarlierDetail},
    // Decoded bytes copied past a smaller image, or into one that was never made.
    {"data-overruns-image-of-one-pixel.clv", kErrorReadFailure, RecordInvalid},
    {"image-width-zero-copies-into-no-bitmap.clv", kErrorReadFailure, RecordInvalid},
    {"image-height-negative-makes-top-down-rows.clv", kErrorReadFailure, RecordInvalid},
    {"image-size-product-wraps-32-bits.clv", kErrorReadFailure, RecordInvalid},
    // Layer buffers of sizes the surfaces cannot hold.
    {"clock-size-32767-square-overflows-buffer-size.clv", kErrorNoBuffer, kEarlierDetail},
    {"clock-height-negative-makes-top-down-buffer.clv", kErrorNoBuffer, kEarlierDetail},
};

std::filesystem::path MalformedFolder() {
  return std::filesystem::path(ZENTICK_SOURCE_DIR) / "tests" / "clockfile" / "malformed";
}

class MalformedTest : public LoaderTest {};

TEST_F(MalformedTest, EveryKeptInputEndsInItsOutcome) {
  for (const MalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.file);
    Fresh();
    std::ifstream in(MalformedFolder() / c.file, std::ios::binary);
    ASSERT_TRUE(in) << "missing from malformed/";
    fixture::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Load(bytes);
    ExpectError(c.code, c.detail);
    EXPECT_LE(g_item.layerCount, kMaxLayers);
    if (c.code == kErrorNone) {
      EXPECT_NE(g_item.baseBuffer.pixels, nullptr);
    } else {
      EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
    }
    EXPECT_TRUE(FileIsFree());
  }
}

TEST_F(MalformedTest, EveryFileInTheFolderIsListed) {
  std::set<std::string> listed;
  for (const MalformedCase& c : kMalformed) listed.insert(c.file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(MalformedFolder()))
    present.insert(entry.path().filename().string());
  EXPECT_EQ(present, listed);
}

}  // namespace
}  // namespace loader_test
