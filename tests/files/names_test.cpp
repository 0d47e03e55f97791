// Entries by name: DeleteFileW removes a file that nobody holds open, CreateDirectoryW
// makes a folder once, GetFileAttributesW describes what is there.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>

#include "files/file_test_support.h"

namespace {

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.WriteFile("Windows/Clock.clv", "clock");
    device_.WriteFile("Windows/Locked.clv", "locked");
    chmod(device_.HostPath("Windows/Locked.clv").c_str(), 0444);
    std::filesystem::create_directories(device_.HostPath("Windows/Skins"));
  }
  bool HostExists(const std::string& relative) { return std::filesystem::exists(device_.HostPath(relative)); }
  TempDeviceRoot device_;
};

struct NameCase {
  const char16_t* path;
  DWORD error;  // ERROR_SUCCESS when the call succeeds
};

TEST_F(NamesTest, DeleteFileRemovesFilesOnlyAndSaysWhyItCannot) {
  const NameCase cases[] = {
      {u"\\Windows\\absent.clv", ERROR_FILE_NOT_FOUND},
      {u"\\Absent\\x.clv", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\Skins", ERROR_ACCESS_DENIED},
      {u"\\", ERROR_ACCESS_DENIED},
      {u"\\Windows\\Locked.clv", ERROR_ACCESS_DENIED},
      {u"\\WINDOWS\\clock.CLV", ERROR_SUCCESS},
      {u"\\Windows\\Clock.clv", ERROR_FILE_NOT_FOUND},  // gone now
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(DeleteFileW(c.path), c.error == ERROR_SUCCESS) << Narrow(c.path);
    EXPECT_EQ(GetLastError(), c.error == ERROR_SUCCESS ? kSentinel : c.error) << Narrow(c.path);
  }
  EXPECT_FALSE(HostExists("Windows/Clock.clv"));
  EXPECT_TRUE(HostExists("Windows/Locked.clv"));
  EXPECT_TRUE(HostExists("Windows/Skins"));
}

TEST_F(NamesTest, AFileThatIsOpenIsNotDeleted) {
  for (DWORD share : {0u, DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
    HANDLE file = OpenDevice(u"\\Windows\\Clock.clv", GENERIC_READ, share);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetLastError(kSentinel);
    EXPECT_FALSE(DeleteFileW(u"\\Windows\\Clock.clv"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(HostExists("Windows/Clock.clv"));
    CloseHandle(file);
  }
  EXPECT_TRUE(DeleteFileW(u"\\Windows\\Clock.clv"));
  EXPECT_FALSE(HostExists("Windows/Clock.clv"));
}

TEST_F(NamesTest, CreateDirectoryMakesAFolderOnce) {
  const NameCase cases[] = {
      {u"\\Windows\\New", ERROR_SUCCESS},
      {u"\\Windows\\New", ERROR_ALREADY_EXISTS},
      {u"\\windows\\NEW", ERROR_ALREADY_EXISTS},
      {u"\\Windows\\Clock.clv", ERROR_ALREADY_EXISTS},
      {u"\\", ERROR_ALREADY_EXISTS},
      {u"\\Absent\\New", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\New\\Inner", ERROR_SUCCESS},
      {u"\\Windows\\Bad|Name", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(CreateDirectoryW(c.path, nullptr), c.error == ERROR_SUCCESS) << Narrow(c.path);
    EXPECT_EQ(GetLastError(), c.error == ERROR_SUCCESS ? kSentinel : c.error) << Narrow(c.path);
  }
  EXPECT_TRUE(std::filesystem::is_directory(device_.HostPath("Windows/New/Inner")));
  EXPECT_FALSE(HostExists("Windows/NEW"));
}

struct AttributeCase {
  const char16_t* path;
  DWORD attributes;
  DWORD error;
};

TEST_F(NamesTest, GetFileAttributesDescribesFilesAndFolders) {
  const AttributeCase cases[] = {
      {u"\\Windows\\Clock.clv", FILE_ATTRIBUTE_ARCHIVE, kSentinel},
      {u"\\windows\\LOCKED.CLV", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, kSentinel},
      {u"\\Windows\\Skins", FILE_ATTRIBUTE_DIRECTORY, kSentinel},
      {u"\\Windows", FILE_ATTRIBUTE_DIRECTORY, kSentinel},
      {u"\\", FILE_ATTRIBUTE_DIRECTORY, kSentinel},
      {u"\\Windows\\absent.clv", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {u"\\Absent\\x.clv", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(GetFileAttributesW(c.path), c.attributes) << Narrow(c.path);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.path);
  }
}

}  // namespace
