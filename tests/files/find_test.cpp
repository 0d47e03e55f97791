// Searching a folder: '*' and '?' in the last component, letter case ignored,
// entries sorted by name without regard to case, "." and ".." never returned; the
// find data of each entry; the errors of a search that finds nothing; and the
// find handle, which only FindClose closes.
#include <ceemu.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <vector>

#include "files/file_test_support.h"

namespace {

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.clv", "A.clv", "c.CLV", "notes.txt", "clock.clv.bak"}) {
      device_.WriteFile(std::string("Windows/") + name, name);
    }
    std::filesystem::create_directories(device_.HostPath("Windows/sub"));
    std::filesystem::create_directories(device_.HostPath("Windows/Folder.clv"));
    // Host names that no device path can name stay out of every search.
    device_.WriteFile("Windows/\xFF\xFE.clv", "not UTF-8");
    device_.WriteFile("Windows/a:b.clv", "a colon");
  }

  // Every name a search returns, in order; or the error of FindFirstFileW.
  std::vector<std::string> Names(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    SetLastError(kSentinel);
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    do {
      names.push_back(Narrow(data.cFileName));
    } while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    if (error) *error = ERROR_SUCCESS;
    return names;
  }
  TempDeviceRoot device_;
};

struct PatternCase {
  const char16_t* pattern;
  std::vector<std::string> names;
};

TEST_F(FindTest, WildcardsMatchWithoutRegardToCaseAndEntriesComeSortedByName) {
  const PatternCase cases[] = {
      {u"\\Windows\\*.clv", {"A.clv", "b.clv", "c.CLV", "Folder.clv"}},
      {u"\\WINDOWS\\*.CLV", {"A.clv", "b.clv", "c.CLV", "Folder.clv"}},
      {u"Windows\\*.clv", {"A.clv", "b.clv", "c.CLV", "Folder.clv"}},
      {u"\\Windows\\?.clv", {"A.clv", "b.clv", "c.CLV"}},
      {u"\\Windows\\*", {"A.clv", "b.clv", "c.CLV", "clock.clv.bak", "Folder.clv", "notes.txt", "sub"}},
      {u"\\Windows\\*.*", {"A.clv", "b.clv", "c.CLV", "clock.clv.bak", "Folder.clv", "notes.txt", "sub"}},
      {u"\\Windows\\notes.*", {"notes.txt"}},
      {u"\\Windows\\clock.*", {"clock.clv.bak"}},
      {u"\\Windows\\sub.*", {"sub"}},  // ".*" also takes a name without an extension
      {u"\\Windows\\n?tes.t*", {"notes.txt"}},
      {u"\\Windows\\*b*", {"b.clv", "clock.clv.bak", "sub"}},
      {u"\\Windows\\*.bak", {"clock.clv.bak"}},
      {u"\\Windows\\??.clv", {}},
      {u"\\Windows\\NOTES.TXT", {"notes.txt"}},  // no wildcard: that one entry
      {u"\\Windows\\Sub", {"sub"}},
      {u"\\*", {"Windows"}},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(Names(c.pattern, &error), c.names) << Narrow(c.pattern);
    EXPECT_EQ(error, c.names.empty() ? DWORD(ERROR_FILE_NOT_FOUND) : DWORD(ERROR_SUCCESS)) << Narrow(c.pattern);
  }
}

struct FindErrorCase {
  const char16_t* pattern;
  DWORD error;
};

TEST_F(FindTest, ASearchThatFindsNothingSaysWhy) {
  const FindErrorCase cases[] = {
      {u"\\Windows\\*.xyz", ERROR_FILE_NOT_FOUND},
      {u"\\Windows\\absent.clv", ERROR_FILE_NOT_FOUND},
      {u"\\Windows\\", ERROR_FILE_NOT_FOUND},
      {u"\\", ERROR_FILE_NOT_FOUND},
      {u"\\Missing\\*.clv", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\Missing\\*", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\notes.txt\\*", ERROR_PATH_NOT_FOUND},
      {u"\\Win*\\*.clv", ERROR_INVALID_NAME},
      {u"\\..\\*", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    WIN32_FIND_DATAW data;
    SetLastError(kSentinel);
    EXPECT_EQ(FindFirstFileW(c.pattern, &data), INVALID_HANDLE_VALUE) << Narrow(c.pattern);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.pattern);
  }
  SetLastError(kSentinel);
  EXPECT_EQ(FindFirstFileW(u"\\Windows\\*", nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(FindTest, FindDataCarriesAttributesSizeTimesAndATerminatedName) {
  // 2020-01-02 03:04:05 UTC, in 100-ns steps since 1601.
  const struct timespec times[2] = {{1577934245, 0}, {1577934245, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, device_.HostPath("Windows/notes.txt").c_str(), times, 0), 0);
  const uint64_t expected = (1577934245ULL + 11644473600ULL) * 10000000ULL;

  WIN32_FIND_DATAW data;
  memset(&data, 0xAA, sizeof(data));
  HANDLE find = FindFirstFileW(u"\\Windows\\notes.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.nFileSizeLow, 9u);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, DWORD(expected));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, DWORD(expected >> 32));
  EXPECT_EQ(data.ftLastAccessTime.dwHighDateTime, DWORD(expected >> 32));
  EXPECT_EQ(std::u16string(data.cFileName), u"notes.txt");
  EXPECT_EQ(data.cFileName[9], 0);
  EXPECT_EQ(data.cFileName[10], 0);  // the rest is cleared, not left as it was
  FindClose(find);

  memset(&data, 0xAA, sizeof(data));
  find = FindFirstFileW(u"\\Windows\\folder.CLV", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(data.nFileSizeLow, 0u);
  EXPECT_EQ(std::u16string(data.cFileName), u"Folder.clv");
  FindClose(find);
}

TEST_F(FindTest, TheEndIsNoMoreFilesEveryTimeAsked) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"\\Windows\\?.clv", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindNextFileW(find, &data));
  EXPECT_TRUE(FindNextFileW(find, &data));
  EXPECT_EQ(std::u16string(data.cFileName), u"c.CLV");
  for (int i = 0; i < 2; ++i) {
    SetLastError(kSentinel);
    EXPECT_FALSE(FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  }
  EXPECT_EQ(std::u16string(data.cFileName), u"c.CLV");  // the last entry stays
  FindClose(find);
}

TEST_F(FindTest, ASearchShowsTheFolderAsItWasWhenItBegan) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"\\Windows\\*.clv", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  device_.WriteFile("Windows/0-new.clv", "later");
  std::vector<std::u16string> names = {data.cFileName};
  while (FindNextFileW(find, &data)) names.push_back(data.cFileName);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A.clv", u"b.clv", u"c.CLV", u"Folder.clv"}));
  FindClose(find);
}

TEST_F(FindTest, AFindHandleIsClosedOnlyByFindCloseAndFindCloseClosesNothingElse) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"\\Windows\\*.clv", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  SetLastError(kSentinel);
  EXPECT_FALSE(CloseHandle(find));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(FindNextFileW(find, &data));  // still open

  HANDLE file = OpenDevice(u"\\Windows\\notes.txt", GENERIC_READ);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetLastError(kSentinel);
  EXPECT_FALSE(FindClose(file));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(file, nullptr), 9u);  // still open
  CloseHandle(file);

  EXPECT_TRUE(FindClose(find));
  SetLastError(kSentinel);
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
