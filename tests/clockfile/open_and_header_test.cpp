// Opening the clock file and its first five bytes: the red, magenta and orange
// outcomes, what each leaves in the item's state, and the file closed after each.
#include <sys/wait.h>
#include <unistd.h>

#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::Bytes;

class OpenTest : public LoaderTest {};

TEST_F(OpenTest, AMissingFileIsRedWithFileNotFoundAndTouchesNothingElse) {
  SetLastError(kInjectedError);
  LoadClockFile();
  ExpectError(kErrorSettingsOrOpen, kEarlierDetail);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(g_item.layerCount, kEarlierLayerCount);
  EXPECT_EQ(g_item.clockWidth, kEarlierWidth);
  EXPECT_EQ(g_item.clockHeight, kEarlierHeight);
  EXPECT_EQ(g_item.secondsStart, 0);
}

TEST_F(OpenTest, ThePathIsTheModuleFolderThenTheNameThenClv) {
  wcscpy(g_item.moduleFolder, u"\\Program Files\\Clocks\\");
  wcscpy(g_item.settings.ClockFileName, u"Night Sky");
  device_.WriteFile("Program Files/Clocks/Night Sky.clv", fixture::BuildClockFile(Clock({})).bytes);
  WriteClock(fixture::BuildClockFile(Clock({})).bytes, "Night Sky");  // the same name elsewhere is not it
  LoadClockFile();
  ExpectError(kErrorNone, kEarlierDetail);
  EXPECT_TRUE(FileIsFree(u"\\Program Files\\Clocks\\Night Sky.clv"));
}

TEST_F(OpenTest, AnEmptyNameOpensTheFolderFollowedByClv) {
  g_item.settings.ClockFileName[0] = 0;
  LoadClockFile();
  ExpectError(kErrorSettingsOrOpen, kEarlierDetail);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  g_item.error = {0, kEarlierDetail, 0};
  WriteClock(fixture::BuildClockFile(Clock({})).bytes, "");  // \Windows\.clv
  LoadClockFile();
  ExpectError(kErrorNone, kEarlierDetail);
}

TEST_F(OpenTest, AFileHeldOpenWithoutSharingIsRedWithSharingViolation) {
  WriteClock(fixture::BuildClockFile(Clock({})).bytes);
  HANDLE holder = CreateFileW(u"\\Windows\\clock.clv", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  LoadClockFile();
  CloseHandle(holder);
  ExpectError(kErrorSettingsOrOpen, kEarlierDetail);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(LayersAreEmpty());
  EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
}

TEST_F(OpenTest, AFileThatAnotherProcessHoldsIsRedWithSharingViolation) {
  WriteClock(fixture::BuildClockFile(Clock({})).bytes);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the file until the parent has tried it.
    HANDLE holder = CreateFileW(u"\\Windows\\clock.clv", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char opened = holder != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (write(ready[1], &opened, 1) != 1) _exit(2);
    char go;
    if (read(done[0], &go, 1) != 1) _exit(3);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    _exit(0);
  }
  char opened = 0;
  ASSERT_EQ(read(ready[0], &opened, 1), 1);
  LoadClockFile();
  char go = 'g';
  EXPECT_EQ(write(done[1], &go, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  ASSERT_EQ(opened, 'y') << "the other process could not open the file";
  ExpectError(kErrorSettingsOrOpen, kEarlierDetail);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(FileIsFree()) << "the other process has ended";
}

// The first five bytes. Each case: what the file holds, and the outcome.
struct HeaderCase {
  const char* name;
  Bytes bytes;
  DWORD code;
};

class HeaderTest : public LoaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, TheMagicAndTheFormatByteDecideBeforeAnythingIsRead) {
  const HeaderCase& c = GetParam();
  // A layer was left by an earlier load: the load clears the table and the base
  // buffer record before it opens the file.
  g_item.layers[0].kind = 5;
  g_item.baseBuffer.width = 3;
  Load(c.bytes);
  ExpectError(c.code, kEarlierDetail);
  EXPECT_EQ(g_item.layerCount, kEarlierLayerCount);
  EXPECT_EQ(g_item.clockWidth, kEarlierWidth);
  EXPECT_EQ(g_item.clockHeight, kEarlierHeight);
  EXPECT_TRUE(LayersAreEmpty());
  EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
  EXPECT_TRUE(SurfaceIsEmpty(g_item.secondsBuffer));
  EXPECT_TRUE(FileIsFree());
}

Bytes Valid() { return fixture::BuildClockFile(Clock({Layer(SecondHand), Layer(SecondHand)})).bytes; }
Bytes WithByte(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    ShortOrWrongMagicIsMagenta, HeaderTest,
    ::testing::Values(HeaderCase{"Empty", {}, kErrorBadMagic}, HeaderCase{"OneByte", {'V'}, kErrorBadMagic},
                      HeaderCase{"TwoBytes", {'V', 'C'}, kErrorBadMagic},
                      HeaderCase{"ThreeBytes", {'V', 'C', 'L'}, kErrorBadMagic},
                      HeaderCase{"LowerCase", WithByte(Valid(), 0, 'v'), kErrorBadMagic},
                      HeaderCase{"LastLetterWrong", WithByte(Valid(), 3, 'X'), kErrorBadMagic},
                      HeaderCase{"ImageMagicInstead", {'C', 'E', 'T', 'F', 0xFE, 0, 1, 0, 1, 0}, kErrorBadMagic}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    MissingOrWrongFormatByteIsOrange, HeaderTest,
    ::testing::Values(HeaderCase{"MagicAlone", {'V', 'C', 'L', 'K'}, kErrorBadFormat},
                      HeaderCase{"FormatFD", WithByte(Valid(), 4, 0xFD), kErrorBadFormat},
                      HeaderCase{"FormatFF", WithByte(Valid(), 4, 0xFF), kErrorBadFormat},
                      HeaderCase{"FormatZero", WithByte(Valid(), 4, 0x00), kErrorBadFormat}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace loader_test
