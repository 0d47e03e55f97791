// FormatMessageW with FORMAT_MESSAGE_FROM_SYSTEM.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kSentinel = 0xDEADBEEF;

TEST(FormatMessageTest, KnownNumbersHaveATextWithoutLineBreaks) {
  for (DWORD id : {0u, 2u, 3u, 5u, 6u, 8u, 32u, 38u, 87u, 122u, 206u, 234u, 259u, 1018u}) {
    WCHAR buffer[100] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, id, 0, buffer, 99, nullptr);
    EXPECT_GT(length, 0u) << id;
    EXPECT_EQ(length, wcslen(buffer)) << id;
    std::u16string text(buffer);
    EXPECT_EQ(text.find_first_of(u"\r\n"), std::u16string::npos) << id;
  }
}

TEST(FormatMessageTest, UnknownNumberGivesNoTextAndLeavesTheBufferEmpty) {
  WCHAR buffer[100] = {};
  SetLastError(kSentinel);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345678, 0, buffer, 99, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(buffer[0], 0);
}

TEST(FormatMessageTest, TooSmallABufferFailsWithoutWriting) {
  WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
  SetLastError(kSentinel);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[0], u'#');
}

TEST(FormatMessageTest, OnlyTheSystemSourceIsOffered) {
  WCHAR buffer[100] = {};
  SetLastError(kSentinel);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"x", 0, 0, buffer, 99, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
