// Reading, writing and moving the file pointer: ReadFile delivers what is there and
// answers TRUE with 0 bytes at the end; SetFilePointer's three bases, its high part,
// negative results; and failures injected into exactly the Nth call. Every rule
// holds alike for a handle that shares writing with others (which reads on the host
// file's own position) and for a reader that keeps writers out (which keeps its
// position itself and reads ahead).
#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

#include "files/file_test_support.h"

namespace {

// The share mode the handle under test is opened with.
class ReadSeekTest : public ::testing::TestWithParam<DWORD> {
 protected:
  void SetUp() override {
    device_.WriteFile("Windows/data.bin", Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    file_ = OpenDevice(u"\\Windows\\data.bin", GENERIC_READ, GetParam());
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    CeClearFaults();
    CloseHandle(file_);
  }
  DWORD Position() {
    LONG high = 0;
    return SetFilePointer(file_, 0, &high, FILE_CURRENT);
  }
  TempDeviceRoot device_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

struct ReadCase {
  LONG start;
  DWORD asked;
  std::vector<unsigned char> delivered;
};

TEST_P(ReadSeekTest, ReadFileDeliversWhatIsLeftAndAnswersTrueWithNothingAtTheEnd) {
  const ReadCase cases[] = {
      {0, 4, Bytes({0, 1, 2, 3})},
      {6, 4, Bytes({6, 7, 8, 9})},
      {8, 4, Bytes({8, 9})},
      {10, 4, {}},
      {25, 4, {}},  // past the end: nothing, and no failure
      {3, 0, {}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetFilePointer(file_, c.start, nullptr, FILE_BEGIN), DWORD(c.start));
    std::vector<unsigned char> buffer(c.asked + 4, 0xAA);
    DWORD read = 12345;
    SetLastError(kSentinel);
    EXPECT_TRUE(ReadFile(file_, buffer.data(), c.asked, &read, nullptr)) << c.start;
    EXPECT_EQ(GetLastError(), kSentinel);
    ASSERT_EQ(read, c.delivered.size()) << c.start;
    EXPECT_TRUE(std::equal(c.delivered.begin(), c.delivered.end(), buffer.begin())) << c.start;
    for (size_t i = read; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAA) << "byte " << i << " overwritten";
    // The pointer moves on by what was delivered.
    EXPECT_EQ(Position(), DWORD(c.start) + read);
  }
}

TEST_P(ReadSeekTest, ReadFileRefusesHandlesWithoutReadAccessAndZeroesTheCount) {
  device_.WriteFile("Windows/other.bin", Bytes({1, 2, 3, 4}));
  HANDLE writer = OpenDevice(u"\\Windows\\other.bin", GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found;
  search = FindFirstFileW(u"\\Windows\\*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);

  struct Refusal {
    const char* what;
    HANDLE handle;
    DWORD error;
  };
  const Refusal refusals[] = {
      {"a handle opened for writing only", writer, ERROR_ACCESS_DENIED},
      {"a search handle", search, ERROR_INVALID_HANDLE},
      {"no handle", nullptr, ERROR_INVALID_HANDLE},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE, ERROR_INVALID_HANDLE},
  };
  for (const auto& r : refusals) {
    unsigned char buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    DWORD read = 99;
    SetLastError(kSentinel);
    EXPECT_FALSE(ReadFile(r.handle, buffer, sizeof(buffer), &read, nullptr)) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
    EXPECT_EQ(read, 0u) << r.what;
    EXPECT_EQ(buffer[0], 0xAA) << r.what;
  }
  unsigned char buffer[4];
  SetLastError(kSentinel);
  EXPECT_FALSE(ReadFile(file_, buffer, sizeof(buffer), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  FindClose(search);
  CloseHandle(writer);
}

struct SeekCase {
  const char* what;
  DWORD startAt;
  LONG distance;
  DWORD method;
  DWORD result;
  DWORD error;  // kSentinel for a success
};

TEST_P(ReadSeekTest, SetFilePointerMovesFromEachBaseAndRefusesANegativeResult) {
  const SeekCase cases[] = {
      {"from the start", 0, 3, FILE_BEGIN, 3, kSentinel},
      {"on from the current position", 3, 2, FILE_CURRENT, 5, kSentinel},
      {"back from the current position", 5, -2, FILE_CURRENT, 3, kSentinel},
      {"the current position is asked with 0", 7, 0, FILE_CURRENT, 7, kSentinel},
      {"to the end", 0, 0, FILE_END, 10, kSentinel},
      {"back from the end", 0, -4, FILE_END, 6, kSentinel},
      {"past the end is allowed", 0, 100, FILE_BEGIN, 100, kSentinel},
      {"before the start from the current position", 3, -5, FILE_CURRENT, INVALID_SET_FILE_POINTER,
       ERROR_NEGATIVE_SEEK},
      {"before the start from the end", 0, -11, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
      {"a negative position from the start", 4, -1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
      {"an unknown method", 4, 1, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetFilePointer(file_, static_cast<LONG>(c.startAt), nullptr, FILE_BEGIN), c.startAt);
    SetLastError(kSentinel);
    EXPECT_EQ(SetFilePointer(file_, c.distance, nullptr, c.method), c.result) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // A refused move leaves the pointer where it was.
    EXPECT_EQ(Position(), c.result == INVALID_SET_FILE_POINTER ? c.startAt : c.result) << c.what;
  }
}

TEST_P(ReadSeekTest, TheHighPartCarriesPositionsBeyondFourGigabytes) {
  LONG high = 1;
  SetLastError(kSentinel);
  EXPECT_EQ(SetFilePointer(file_, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), kSentinel);
  high = 0;
  EXPECT_EQ(SetFilePointer(file_, 0, &high, FILE_CURRENT), 16u);
  EXPECT_EQ(high, 1);
  // Without the high part, a position that does not fit in 32 bits cannot be told.
  SetLastError(kSentinel);
  EXPECT_EQ(SetFilePointer(file_, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // High and low make one signed distance: -1 from 4 GiB + 16.
  high = -1;
  EXPECT_EQ(SetFilePointer(file_, -1, &high, FILE_CURRENT), 15u);
  EXPECT_EQ(high, 1);
  high = -1;
  SetLastError(kSentinel);
  EXPECT_EQ(SetFilePointer(file_, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(high, -1);  // untouched by the failure
  // A position whose low part is all ones is told apart from a failure by the last error.
  high = 0;
  SetLastError(kSentinel);
  EXPECT_EQ(SetFilePointer(file_, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
}

TEST_P(ReadSeekTest, TheLoadersRoundTripReturnsToTheRecordStart) {
  // Note the start, skip 4 bytes, read 2, go back, read the whole.
  ASSERT_EQ(SetFilePointer(file_, 2, nullptr, FILE_BEGIN), 2u);
  DWORD start = SetFilePointer(file_, 0, nullptr, FILE_CURRENT);
  EXPECT_EQ(SetFilePointer(file_, 4, nullptr, FILE_CURRENT), 6u);
  unsigned char field[2];
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file_, field, 2, &read, nullptr));
  EXPECT_EQ(std::vector<unsigned char>(field, field + 2), Bytes({6, 7}));
  EXPECT_EQ(SetFilePointer(file_, static_cast<LONG>(start), nullptr, FILE_BEGIN), 2u);
  unsigned char record[6];
  ASSERT_TRUE(ReadFile(file_, record, 6, &read, nullptr));
  EXPECT_EQ(std::vector<unsigned char>(record, record + 6), Bytes({2, 3, 4, 5, 6, 7}));
}

TEST_P(ReadSeekTest, AnInjectedSeekFailureHitsExactlyTheNthCall) {
  CeInjectFault(CeFault::SetFilePointer, 2, 1, ERROR_GEN_FAILURE);
  EXPECT_EQ(SetFilePointer(file_, 1, nullptr, FILE_BEGIN), 1u);
  EXPECT_EQ(SetFilePointer(file_, 1, nullptr, FILE_CURRENT), 2u);
  SetLastError(kSentinel);
  EXPECT_EQ(SetFilePointer(file_, 5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
  // The failed call moved nothing; the next one works again.
  EXPECT_EQ(SetFilePointer(file_, 0, nullptr, FILE_CURRENT), 2u);
  EXPECT_EQ(SetFilePointer(file_, 5, nullptr, FILE_BEGIN), 5u);
}

TEST_P(ReadSeekTest, AnInjectedReadFailureDeliversNothingAndMovesNothing) {
  CeInjectFault(CeFault::ReadFile, 1, 1, ERROR_READ_FAULT);
  unsigned char buffer[2];
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file_, buffer, 2, &read, nullptr));
  read = 99;
  SetLastError(kSentinel);
  EXPECT_FALSE(ReadFile(file_, buffer, 2, &read, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_READ_FAULT));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(Position(), 2u);
  ASSERT_TRUE(ReadFile(file_, buffer, 2, &read, nullptr));
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 2), Bytes({2, 3}));
}

TEST_P(ReadSeekTest, WritesExtendTheFileAndAGapReadsAsZeros) {
  HANDLE file = OpenDevice(u"\\Windows\\new.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "ab", 2, &done, nullptr));
  EXPECT_EQ(done, 2u);
  ASSERT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 4u);
  ASSERT_TRUE(WriteFile(file, "c", 1, &done, nullptr));
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 5u);
  EXPECT_EQ(high, 0u);
  ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char back[8] = {};
  ASSERT_TRUE(ReadFile(file, back, sizeof(back), &done, nullptr));
  EXPECT_EQ(std::string(back, done), std::string("ab\0\0c", 5));
  CloseHandle(file);

  // A handle without write access writes nothing.
  done = 42;
  SetLastError(kSentinel);
  EXPECT_FALSE(WriteFile(file_, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(GetFileSize(file_, nullptr), 10u);
}

TEST_P(ReadSeekTest, GetFileSizeRefusesAHandleThatIsNoFile) {
  SetLastError(kSentinel);
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(SetFilePointer(INVALID_HANDLE_VALUE, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// A walk of reads and moves over a file several read-aheads long, each step's
// bytes, count and position against the file's own bytes: reads inside what was read
// ahead, across its end, longer than it, back into it after a move, at the end and
// past it.
TEST_P(ReadSeekTest, AWalkOfReadsAndMovesDeliversTheFilesBytes) {
  std::vector<unsigned char> content(70000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  device_.WriteFile("Windows/walk.bin", content);
  HANDLE file = OpenDevice(u"\\Windows\\walk.bin", GENERIC_READ, GetParam());
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  struct Step {
    LONG distance;
    DWORD method;
    DWORD asked;
  };
  const LONG size = static_cast<LONG>(content.size());
  const Step steps[] = {
      {0, FILE_CURRENT, 5},          {0, FILE_CURRENT, 2},      {0, FILE_CURRENT, 16380},
      {0, FILE_CURRENT, 1},          {-20, FILE_CURRENT, 40},   {3, FILE_BEGIN, 4},
      {32765, FILE_BEGIN, 10},       {0, FILE_CURRENT, 20000},  {-30000, FILE_CURRENT, 16384},
      {0, FILE_CURRENT, 16385},      {size - 1, FILE_BEGIN, 1}, {0, FILE_CURRENT, 8},
      {-5, FILE_END, 10},            {-5, FILE_END, 3},         {-40000, FILE_END, 4},
      {12, FILE_CURRENT, 4},         {100000, FILE_BEGIN, 4},   {0, FILE_BEGIN, 70000},
      {0, FILE_BEGIN, 80000},        {size - 16384, FILE_BEGIN, 16384},
      {5, FILE_BEGIN, 1},            {0, FILE_CURRENT, 40000},  // part read ahead, the rest longer than that
  };
  int64_t position = 0;
  for (size_t n = 0; n < std::size(steps); ++n) {
    const Step& step = steps[n];
    const int64_t base = step.method == FILE_BEGIN ? 0 : step.method == FILE_CURRENT ? position : size;
    position = base + step.distance;
    ASSERT_EQ(SetFilePointer(file, step.distance, nullptr, step.method), DWORD(position)) << "step " << n;
    std::vector<unsigned char> buffer(step.asked + 4, 0xAA);
    DWORD read = 12345;
    ASSERT_TRUE(ReadFile(file, buffer.data(), step.asked, &read, nullptr)) << "step " << n;
    const int64_t left = position < size ? size - position : 0;
    ASSERT_EQ(read, DWORD(std::min<int64_t>(step.asked, left))) << "step " << n;
    for (DWORD i = 0; i < read; ++i) ASSERT_EQ(buffer[i], content[position + i]) << "step " << n << " byte " << i;
    for (size_t i = read; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << "step " << n << " byte " << i;
    position += read;
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), DWORD(position)) << "step " << n;
  }
  EXPECT_EQ(GetFileSize(file, nullptr), DWORD(size));
  // Nothing asked, into no buffer, where the read-ahead holds bytes: nothing delivered.
  ASSERT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
  DWORD none = 7;
  EXPECT_TRUE(ReadFile(file, nullptr, 0, &none, nullptr));
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 6u);
  CloseHandle(file);
}

INSTANTIATE_TEST_SUITE_P(ShareModes, ReadSeekTest,
                         ::testing::Values(DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE), DWORD(FILE_SHARE_READ), DWORD(0)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                           return info.param == (FILE_SHARE_READ | FILE_SHARE_WRITE) ? std::string("WritersShared")
                                  : info.param == FILE_SHARE_READ                    ? std::string("ReadersShared")
                                                                                     : std::string("Exclusive");
                         });

}  // namespace
