// Device paths onto the host: letter case resolved against the entries that exist,
// "." and ".." applied without leaving the root, and the errors of a path that
// names nothing.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "files/file_test_support.h"

namespace {

class DevicePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.WriteFile("Windows/Clock.clv", "clock");
    device_.WriteFile("Windows/Sub/Deep.txt", "deep");
    device_.WriteFile("Windows/\xC3\x84rger.txt", "umlaut");  // "Ärger.txt"
    device_.WriteFile("Docs/CASE.txt", "upper");
    device_.WriteFile("Docs/Case.txt", "mixed");
  }
  // The host path relative to the root, or "<refused>".
  std::string Mapped(const std::u16string& devicePath) {
    std::string host = CeHostPath(devicePath);
    if (host.empty()) return "<refused>";
    if (host == device_.path()) return "";
    EXPECT_EQ(host.rfind(device_.path() + "/", 0), 0u) << host;
    return host.substr(device_.path().size() + 1);
  }
  TempDeviceRoot device_;
};

struct MappingCase {
  const char16_t* devicePath;
  const char* host;  // relative to the root; "<refused>" when no host path exists
};

TEST_F(DevicePathTest, EachComponentIsMatchedWithoutRegardToCaseAndTheRootIsNeverLeft) {
  const MappingCase cases[] = {
      {u"\\Windows\\Clock.clv", "Windows/Clock.clv"},
      {u"\\WINDOWS\\clock.CLV", "Windows/Clock.clv"},
      {u"\\windows\\sub\\DEEP.TXT", "Windows/Sub/Deep.txt"},
      {u"\\Windows\\\u00E4rger.TXT", "Windows/\xC3\x84rger.txt"},  // letters beyond ASCII fold too
      // Missing components keep the spelling they were given.
      {u"\\windows\\New.clv", "Windows/New.clv"},
      {u"\\windows\\Missing\\x.clv", "Windows/Missing/x.clv"},
      // No current folder: a path without its leading backslash starts at the root.
      {u"Windows\\Clock.clv", "Windows/Clock.clv"},
      {u"/Windows/Clock.clv", "Windows/Clock.clv"},
      {u"\\\\Windows\\\\Clock.clv", "Windows/Clock.clv"},
      {u"\\Windows\\.\\Clock.clv", "Windows/Clock.clv"},
      {u"\\Windows\\Sub\\..\\Clock.clv", "Windows/Clock.clv"},
      {u"\\", ""},
      {u"\\Windows\\..", ""},
      // Climbing out of the root, drive letters and wildcards name nothing.
      {u"\\..\\Windows\\Clock.clv", "<refused>"},
      {u"\\Windows\\..\\..\\Clock.clv", "<refused>"},
      {u"..", "<refused>"},
      {u"", "<refused>"},
      {u"C:\\Windows\\Clock.clv", "<refused>"},
      {u"\\Windows\\*.clv", "<refused>"},
      {u"\\Windows\\a|b", "<refused>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Mapped(c.devicePath), c.host) << Narrow(c.devicePath);
  }
}

TEST_F(DevicePathTest, AnExactMatchWinsOverOneThatDiffersOnlyInCase) {
  EXPECT_EQ(Mapped(u"\\Docs\\Case.txt"), "Docs/Case.txt");
  EXPECT_EQ(Mapped(u"\\Docs\\CASE.txt"), "Docs/CASE.txt");
  // Neither is exact: the first name in byte order, every time.
  EXPECT_EQ(Mapped(u"\\Docs\\case.txt"), "Docs/CASE.txt");
  EXPECT_EQ(Mapped(u"\\docs\\cASE.TXT"), "Docs/CASE.txt");
}

TEST_F(DevicePathTest, PathsOfMaxPathCharactersOrMoreAreRefused) {
  // Components well below the host's limit, so that only the total length counts.
  auto pathOf = [](size_t length) {
    std::u16string path;
    while (path.size() < length) {
      path += u"\\";
      path += std::u16string(std::min<size_t>(50, length - path.size()), u'a');
    }
    path.resize(length, u'a');
    return path;
  };
  ASSERT_EQ(pathOf(MAX_PATH - 1).size(), size_t(MAX_PATH - 1));
  EXPECT_NE(Mapped(pathOf(MAX_PATH - 1)), "<refused>");
  EXPECT_EQ(Mapped(pathOf(MAX_PATH)), "<refused>");
  EXPECT_EQ(Mapped(pathOf(MAX_PATH + 40)), "<refused>");

  SetLastError(kSentinel);
  EXPECT_EQ(GetFileAttributesW(pathOf(MAX_PATH - 1).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  SetLastError(kSentinel);
  EXPECT_EQ(GetFileAttributesW(pathOf(MAX_PATH).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

struct PathErrorCase {
  const char16_t* devicePath;
  DWORD error;
};

TEST_F(DevicePathTest, APathThatNamesNothingSaysWhetherTheFileOrAFolderIsMissing) {
  const std::u16string longName(200, u'\u00E9');  // 400 bytes on the host: too long for it
  const std::u16string tooLongComponent = u"\\Windows\\" + longName;
  const PathErrorCase cases[] = {
      {u"\\Windows\\absent.clv", ERROR_FILE_NOT_FOUND},
      {u"\\absent.clv", ERROR_FILE_NOT_FOUND},
      {u"\\Absent\\x.clv", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\Absent\\Deeper\\x.clv", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\Clock.clv\\x", ERROR_PATH_NOT_FOUND},  // a file is no folder
      {u"\\..\\x.clv", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\a<b", ERROR_INVALID_NAME},
      {u"\\Windows\\a?b", ERROR_INVALID_NAME},
      {u"D:\\x", ERROR_INVALID_NAME},
      {tooLongComponent.c_str(), ERROR_FILENAME_EXCED_RANGE},
      {u"", ERROR_PATH_NOT_FOUND},  // no characters at all name nothing, not the root
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(GetFileAttributesW(c.devicePath), INVALID_FILE_ATTRIBUTES) << Narrow(c.devicePath);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.devicePath);
    SetLastError(kSentinel);
    EXPECT_EQ(OpenDevice(c.devicePath, GENERIC_READ), INVALID_HANDLE_VALUE) << Narrow(c.devicePath);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.devicePath);
  }
}

// An open for reading finds the file by any spelling of its path: the one it has
// on the host, other letter case, "." and "..", and the exact name where two
// differ only in case.
TEST_F(DevicePathTest, AnOpenFindsTheFileByAnySpellingOfItsPath) {
  const struct {
    const char16_t* devicePath;
    const char* text;
  } cases[] = {
      {u"\\Windows\\Clock.clv", "clock"},        {u"\\WINDOWS\\clock.CLV", "clock"},
      {u"\\Windows\\Sub\\..\\Clock.clv", "clock"}, {u"Windows\\.\\Sub\\deep.TXT", "deep"},
      {u"\\Docs\\Case.txt", "mixed"},            {u"\\Docs\\CASE.txt", "upper"},
      {u"\\docs\\case.txt", "upper"},
  };
  for (const auto& c : cases) {
    HANDLE file = OpenDevice(c.devicePath, GENERIC_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(c.devicePath);
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), c.text) << Narrow(c.devicePath);
    CloseHandle(file);
  }
}

// Without a folder at the device root, no path below it names anything: every
// such path lacks a folder, and nothing is made on the host for it.
TEST_F(DevicePathTest, WithoutTheRootFolderEveryPathLacksAFolder) {
  const std::string missing = device_.path() + "/missing-root";
  const std::string file = device_.HostPath("Windows/Clock.clv");
  for (const std::string& root : {missing, file}) {
    SCOPED_TRACE(root);
    CeSetDeviceRoot(root.c_str());
    for (const char16_t* path : {u"\\absent.clv", u"\\Windows\\Clock.clv", u"\\Clock.clv"}) {
      SetLastError(kSentinel);
      EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << Narrow(path);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << Narrow(path);
      SetLastError(kSentinel);
      EXPECT_EQ(OpenDevice(path, GENERIC_READ), INVALID_HANDLE_VALUE) << Narrow(path);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << Narrow(path);
      SetLastError(kSentinel);
      EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE)
          << Narrow(path);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << Narrow(path);
    }
    CeSetDeviceRoot(device_.path().c_str());
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(std::filesystem::file_size(file), 5u);  // "clock", untouched
}

TEST_F(DevicePathTest, TheDeviceRootItselfIsAFolder) {
  EXPECT_EQ(GetFileAttributesW(u"\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"/"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Sub\\..\\.."), DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace
