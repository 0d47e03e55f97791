// The bounded reader itself: what it reads whole, what it refuses and how it says
// so, and file names shown with the bytes that are not UTF-8 escaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/input_file.h"

namespace fs = std::filesystem;

namespace {

TEST(PrintableFileName, OnlyBytesThatAreNotUtf8AndControlCharactersAreEscaped) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain/clock.clv", "plain/clock.clv"},
      {"\xC3\x84rger.clv", "\xC3\x84rger.clv"},                  // two-byte letter
      {"\xE2\x82\xAC.clv", "\xE2\x82\xAC.clv"},                  // three bytes
      {"\xF0\x9F\x95\x90.clv", "\xF0\x9F\x95\x90.clv"},          // four bytes
      {"a\xFF" "b", "a\\xFFb"},                                  // never a lead byte
      {"\xC3", "\\xC3"},                                         // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                                // overlong '/'
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},                       // overlong in three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                       // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},              // beyond U+10FFFF
      {"line\nbreak\t", "line\\x0Abreak\\x09"},                  // control characters
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableFileName(c.name), c.shown) << c.shown;
}

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zentick-input-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(InputFileTest, AFileWithinItsLimitIsReadWholeAndOneByteMoreIsRefused) {
  const uint64_t limit = MaxInputBytes(InputKind::Manifest);
  for (uint64_t size : {uint64_t{0}, uint64_t{5}, limit, limit + 1}) {
    const fs::path path = folder_ / ("f" + std::to_string(size));
    {
      std::ofstream out(path, std::ios::binary);
      std::string bytes(size, 'x');
      if (size > 0) bytes[size - 1] = 'y';
      out << bytes;
    }
    std::vector<uint8_t> read;
    std::string error;
    const bool ok = ReadInputFile(path.string(), InputKind::Manifest, &read, &error);
    EXPECT_EQ(ok, size <= limit) << size;
    if (ok) {
      ASSERT_EQ(read.size(), size);
      if (size > 0) {
        EXPECT_EQ(read.back(), 'y');
      }
    } else {
      EXPECT_TRUE(read.empty());
      EXPECT_EQ(error, "is " + std::to_string(size) + " bytes, more than the 4 MiB a manifest may have");
    }
  }
}

TEST_F(InputFileTest, OnlyRegularFilesAreTakenAndEachOtherKindIsNamed) {
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder_ / "null-link");
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {(folder_ / "fifo").string(), "is a pipe (FIFO), not a regular file"},
      {folder_.string(), "is a folder, not a file"},
      {"/dev/zero", "is a device, not a regular file"},
      {(folder_ / "null-link").string(), "is a device, not a regular file"},
      {(folder_ / "absent").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> read;
    std::string error;
    EXPECT_FALSE(ReadInputFile(c.path, InputKind::PngPicture, &read, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    uint64_t size = 0;
    EXPECT_FALSE(CheckInputFile(c.path, InputKind::ClockFile, &size, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST_F(InputFileTest, AStreamIsReadUpToItsLimitAndNoFurther) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = "REGEDIT4\n";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  std::vector<uint8_t> read;
  std::string error;
  EXPECT_TRUE(ReadInputStream(fds[0], InputKind::RegFile, &read, &error)) << error;
  EXPECT_EQ(std::string(read.begin(), read.end()), text);
  close(fds[0]);

  // /dev/zero never ends: the limit ends the read.
  int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  EXPECT_FALSE(ReadInputStream(zero, InputKind::Manifest, &read, &error));
  EXPECT_EQ(error, "holds more than the 4 MiB a manifest may have");
  EXPECT_TRUE(read.empty());
  close(zero);
}

}  // namespace
