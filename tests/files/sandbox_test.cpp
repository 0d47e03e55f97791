// The device root is a sandbox: a symbolic link that leads out of it names
// nothing the device may open, list or change (ERROR_ACCESS_DENIED), while a link
// that stays inside the root works as its target does.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>

#include "files/file_test_support.h"

namespace {

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside the root: a file and a folder holding one.
    outside_ = device_.path() + ".outside";
    std::filesystem::create_directories(outside_ + "/folder");
    WriteHost(outside_ + "/secret.clv", "secret");
    WriteHost(outside_ + "/folder/inner.clv", "inner");
    device_.WriteFile("Windows/Clock.clv", "clock");
    device_.WriteFile("Skins/Own.clv", "own");
    Link(outside_ + "/secret.clv", "Windows/file.clv");
    Link(outside_ + "/folder", "Windows/Folder");
    Link("../../" + std::filesystem::path(outside_).filename().string() + "/secret.clv", "Windows/relative.clv");
    Link(outside_ + "/absent.clv", "Windows/dangling.clv");
    Link("/", "Windows/HostRoot");
    // Inside the root, by absolute and relative targets.
    Link(device_.HostPath("Windows/Clock.clv"), "Windows/same.clv");
    Link("../Skins", "Windows/Skins");
    Link("Windows/Folder", "Hop");  // inside, then out
  }
  void TearDown() override { std::filesystem::remove_all(outside_); }

  static void WriteHost(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  void Link(const std::string& target, const std::string& relative) {
    ASSERT_EQ(symlink(target.c_str(), device_.HostPath(relative).c_str()), 0) << relative;
  }
  // What opening for reading gives: the file's text, or the error.
  static std::string ReadDevice(const std::u16string& path, DWORD* error) {
    SetLastError(kSentinel);
    HANDLE file = OpenDevice(path, GENERIC_READ, FILE_SHARE_READ);
    *error = GetLastError();
    if (file == INVALID_HANDLE_VALUE) return {};
    char buffer[64];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    CloseHandle(file);
    *error = ERROR_SUCCESS;
    return std::string(buffer, read);
  }

  TempDeviceRoot device_;
  std::string outside_;
};

struct OpenCase {
  const char16_t* path;
  const char* text;  // what reading gives; empty when refused
  DWORD error;
};

TEST_F(SandboxTest, OpeningFollowsOnlyLinksThatStayInsideTheRoot) {
  const OpenCase cases[] = {
      {u"\\Windows\\file.clv", "", ERROR_ACCESS_DENIED},
      {u"\\Windows\\relative.clv", "", ERROR_ACCESS_DENIED},
      {u"\\Windows\\Folder\\inner.clv", "", ERROR_ACCESS_DENIED},
      {u"\\windows\\folder\\INNER.CLV", "", ERROR_ACCESS_DENIED},
      {u"\\Windows\\HostRoot\\etc\\passwd", "", ERROR_ACCESS_DENIED},
      {u"\\Hop\\inner.clv", "", ERROR_ACCESS_DENIED},
      {u"\\Windows\\dangling.clv", "", ERROR_ACCESS_DENIED},
      {u"\\Windows\\same.clv", "clock", ERROR_SUCCESS},
      {u"\\Windows\\Skins\\Own.clv", "own", ERROR_SUCCESS},
      {u"\\Windows\\Clock.clv", "clock", ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    DWORD error = kSentinel;
    EXPECT_EQ(ReadDevice(c.path, &error), c.text) << Narrow(c.path);
    EXPECT_EQ(error, c.error) << Narrow(c.path);
  }
}

TEST_F(SandboxTest, NothingIsCreatedWrittenOrDeletedThroughALinkOutOfTheRoot) {
  // A create through a dangling link would make the file where the link points.
  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\Windows\\dangling.clv", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(std::filesystem::exists(outside_ + "/absent.clv"));

  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\Windows\\Folder\\new.clv", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(std::filesystem::exists(outside_ + "/folder/new.clv"));

  SetLastError(kSentinel);
  EXPECT_EQ(OpenDevice(u"\\Windows\\file.clv", GENERIC_WRITE, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  SetLastError(kSentinel);
  EXPECT_FALSE(DeleteFileW(u"\\Windows\\Folder\\inner.clv"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SetLastError(kSentinel);
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\file.clv"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Folder\\inner.clv"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  std::error_code ignored;
  EXPECT_EQ(std::filesystem::file_size(outside_ + "/secret.clv", ignored), 6u);
  EXPECT_TRUE(std::filesystem::exists(outside_ + "/folder/inner.clv"));
}

// The names a search of a folder returns.
std::vector<std::string> Found(const std::u16string& pattern, DWORD* error) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  SetLastError(kSentinel);
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  *error = GetLastError();
  if (find == INVALID_HANDLE_VALUE) return names;
  *error = ERROR_SUCCESS;
  do names.push_back(Narrow(data.cFileName));
  while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

TEST_F(SandboxTest, ASearchNeitherListsALinkedFolderOutsideNorReturnsLinksThatLeadOut) {
  DWORD error = kSentinel;
  EXPECT_TRUE(Found(u"\\Windows\\Folder\\*", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Found(u"\\Windows\\Folder\\inner.clv", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Found(u"\\Windows\\file.clv", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));

  // The folder lists what is inside, links that stay inside included.
  const std::vector<std::string> inside = {"Clock.clv", "same.clv", "Skins"};
  EXPECT_EQ(Found(u"\\Windows\\*", &error), inside);
  EXPECT_EQ(error, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Found(u"\\Windows\\Skins\\*", &error), std::vector<std::string>{"Own.clv"});
}

TEST_F(SandboxTest, ARootThatIsItselfALinkIsStillItsOwnInside) {
  std::string linked = device_.path() + ".link";
  ASSERT_EQ(symlink(device_.path().c_str(), linked.c_str()), 0);
  CeSetDeviceRoot(linked.c_str());
  DWORD error = kSentinel;
  EXPECT_EQ(ReadDevice(u"\\Windows\\same.clv", &error), "clock");
  EXPECT_EQ(ReadDevice(u"\\Windows\\file.clv", &error), "");
  EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
  CeSetDeviceRoot(device_.path().c_str());
  unlink(linked.c_str());
}

}  // namespace
