// CreateFileW: the five creation dispositions on a file that exists and on one that
// does not, the last error each leaves, and the errors of opens that cannot be.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/file_test_support.h"

namespace {

class CreateFileTest : public ::testing::Test {
 protected:
  std::string HostContent(const std::string& relative) {
    std::ifstream in(device_.HostPath(relative), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool HostExists(const std::string& relative) { return std::filesystem::exists(device_.HostPath(relative)); }
  TempDeviceRoot device_;
};

struct DispositionCase {
  const char* name;
  DWORD disposition;
  bool fileExists;
  bool opens;
  DWORD lastError;  // after the call; kSentinel where the call leaves it alone
  const char* contentAfter;  // nullptr: no file afterwards
};

TEST_F(CreateFileTest, EachDispositionOpensCreatesOrTruncatesAsTheDeviceDoes) {
  const DispositionCase cases[] = {
      {"CREATE_NEW on a new name creates", CREATE_NEW, false, true, kSentinel, ""},
      {"CREATE_NEW on an existing file fails", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "kept"},
      {"CREATE_ALWAYS on a new name creates", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"CREATE_ALWAYS on an existing file truncates", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"OPEN_EXISTING on a new name fails", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"OPEN_EXISTING on an existing file opens", OPEN_EXISTING, true, true, kSentinel, "kept"},
      {"OPEN_ALWAYS on a new name creates", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"OPEN_ALWAYS on an existing file opens", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "kept"},
      {"TRUNCATE_EXISTING on a new name fails", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"TRUNCATE_EXISTING on an existing file truncates", TRUNCATE_EXISTING, true, true, kSentinel, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(device_.HostPath("Windows/x.clv"));
    if (c.fileExists) device_.WriteFile("Windows/x.clv", "kept");
    SetLastError(kSentinel);
    HANDLE file = OpenDevice(u"\\Windows\\x.clv", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.lastError);
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    if (c.contentAfter == nullptr) {
      EXPECT_FALSE(HostExists("Windows/x.clv"));
    } else {
      EXPECT_EQ(HostContent("Windows/x.clv"), c.contentAfter);
    }
  }
}

TEST_F(CreateFileTest, CreateNewRefusesANameThatDiffersOnlyInCase) {
  device_.WriteFile("Windows/Clock.clv", "clock");
  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\WINDOWS\\CLOCK.CLV", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  // CREATE_ALWAYS takes the existing file rather than making a second one.
  HANDLE file = OpenDevice(u"\\windows\\clock.clv", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(HostContent("Windows/Clock.clv"), "");
  EXPECT_FALSE(HostExists("Windows/clock.clv"));
}

struct RefusalCase {
  const char* name;
  const char16_t* path;
  DWORD access;
  DWORD disposition;
  DWORD error;
};

TEST_F(CreateFileTest, OpensThatCannotBeFailWithThePlatformsError) {
  device_.WriteFile("Windows/Clock.clv", "clock");
  device_.WriteFile("Windows/Locked.clv", "locked");
  chmod(device_.HostPath("Windows/Locked.clv").c_str(), 0444);
  std::filesystem::create_directories(device_.HostPath("Windows/Skins"));
  const RefusalCase cases[] = {
      {"a missing file", u"\\Windows\\absent.clv", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"a missing folder", u"\\Absent\\x.clv", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"a file in a missing folder", u"\\Absent\\x.clv", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"a folder", u"\\Windows\\Skins", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"a folder, opened always", u"\\Windows\\Skins", GENERIC_READ, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
      {"a folder's name, created new", u"\\Windows\\Skins", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {"the root", u"\\", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"an existing file, created new", u"\\Windows\\Clock.clv", GENERIC_READ, CREATE_NEW, ERROR_FILE_EXISTS},
      {"a read-only file for writing", u"\\Windows\\Locked.clv", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"a read-only file, truncated", u"\\Windows\\Locked.clv", GENERIC_WRITE, TRUNCATE_EXISTING,
       ERROR_ACCESS_DENIED},
      {"a read-only file, created always", u"\\Windows\\Locked.clv", GENERIC_WRITE, CREATE_ALWAYS,
       ERROR_ACCESS_DENIED},
      {"an unknown disposition", u"\\Windows\\Clock.clv", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {"a disposition past the last", u"\\Windows\\Clock.clv", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
      {"truncating without write access", u"\\Windows\\Clock.clv", GENERIC_READ, TRUNCATE_EXISTING,
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(OpenDevice(c.path, c.access, 0, c.disposition), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(HostContent("Windows/Locked.clv"), "locked");
  EXPECT_EQ(HostContent("Windows/Clock.clv"), "clock");

  SetLastError(kSentinel);
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\Windows\\Clock.clv", GENERIC_READ, 4), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(CreateFileTest, AReadOnlyFileCanStillBeReadAndItsCreatorMayWriteIt) {
  device_.WriteFile("Windows/Locked.clv", "locked");
  chmod(device_.HostPath("Windows/Locked.clv").c_str(), 0444);
  HANDLE reader = OpenDevice(u"\\Windows\\Locked.clv", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);

  HANDLE created = OpenDevice(u"\\Windows\\New.clv", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(created, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  CloseHandle(created);
  EXPECT_EQ(HostContent("Windows/New.clv"), "abc");
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\New.clv"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\Windows\\New.clv", GENERIC_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(CreateFileTest, AClosedHandleIsRefusedAndClosingItAgainFails) {
  device_.WriteFile("Windows/Clock.clv", "clock");
  HANDLE file = OpenDevice(u"\\Windows\\Clock.clv", GENERIC_READ);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(file));
  SetLastError(kSentinel);
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  char buffer[4];
  DWORD read = 77;
  SetLastError(kSentinel);
  EXPECT_FALSE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(read, 0u);
  // Closing released the file: an exclusive open succeeds again.
  HANDLE again = OpenDevice(u"\\Windows\\Clock.clv", GENERIC_READ | GENERIC_WRITE, 0);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

}  // namespace
