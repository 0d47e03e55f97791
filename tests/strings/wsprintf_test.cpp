// wsprintfW conversions and the bounded StringCchPrintfW.
#include <gtest/gtest.h>
#include <strsafe.h>
#include <windows.h>

#include <string>

namespace {

std::u16string Format(const WCHAR* format, ...) {
  WCHAR buffer[1100];
  va_list args;
  va_start(args, format);
  int length = wvsprintfW(buffer, format, args);
  va_end(args);
  EXPECT_EQ(static_cast<size_t>(length), wcslen(buffer));
  return buffer;
}

TEST(WsprintfTest, ConversionsAsTheDeviceFormatsThem) {
  EXPECT_EQ(Format(u"%s%s.clv", u"\\Windows\\", u"Classic"), u"\\Windows\\Classic.clv");
  EXPECT_EQ(Format(u"%d|%d|%d", 0, -42, 2147483647), u"0|-42|2147483647");
  EXPECT_EQ(Format(u"%d", static_cast<int>(0x80000000u)), u"-2147483648");
  EXPECT_EQ(Format(u"%u", 4294967295u), u"4294967295");
  EXPECT_EQ(Format(u"%X|%x", 0xBEEFu, 0xBEEFu), u"BEEF|beef");
  EXPECT_EQ(Format(u"%08X", 2u), u"00000002");
  EXPECT_EQ(Format(u"%08X", 0xFFFFFFFFu), u"FFFFFFFF");
  EXPECT_EQ(Format(u"%5d|%-5d|%05d", 42, 42, -42), u"   42|42   |-0042");
  EXPECT_EQ(Format(u"%ld|%lu|%lX", -7, 7u, 255u), u"-7|7|FF");
  EXPECT_EQ(Format(u"100%%"), u"100%");
  EXPECT_EQ(Format(u"%c%c", u'o', u'k'), u"ok");
  EXPECT_EQ(Format(u"%.3s|%6s", u"abcdef", u"ab"), u"abc|    ab");
  EXPECT_EQ(Format(u"%I64d", static_cast<int64_t>(-5000000000LL)), u"-5000000000");
  EXPECT_EQ(Format(u"%hs", "narrow"), u"narrow");
}

TEST(WsprintfTest, TheErrorBannerFormat) {
  EXPECT_EQ(Format(u"Velmora_HS_PPC v.1.06b\nerror: %08X(%d)\n>> \"%s\"", 32u, 3, u"In use"),
            u"Velmora_HS_PPC v.1.06b\nerror: 00000020(3)\n>> \"In use\"");
}

TEST(WsprintfTest, OutputStopsAt1024CharactersWithTheTerminator) {
  std::u16string longText(2000, u'x');
  WCHAR buffer[1100];
  for (WCHAR& c : buffer) c = u'#';
  int length = wsprintfW(buffer, u"%s", longText.c_str());
  EXPECT_EQ(length, 1023);
  EXPECT_EQ(buffer[1023], 0);
  EXPECT_EQ(buffer[1024], u'#');  // nothing beyond the limit is touched
}

TEST(StringCchPrintfTest, CutsTerminatesAndNeverWritesPastTheBuffer) {
  struct Case {
    size_t capacity;
    HRESULT result;
    std::u16string text;
  } cases[] = {
      {20, S_OK, u"abc-123"},
      {8, S_OK, u"abc-123"},
      {7, STRSAFE_E_INSUFFICIENT_BUFFER, u"abc-12"},
      {1, STRSAFE_E_INSUFFICIENT_BUFFER, u""},
  };
  for (const Case& c : cases) {
    WCHAR buffer[32];
    for (WCHAR& ch : buffer) ch = u'#';
    EXPECT_EQ(StringCchPrintfW(buffer, c.capacity, u"%s-%d", u"abc", 123), c.result) << c.capacity;
    EXPECT_EQ(std::u16string(buffer), c.text);
    for (size_t i = c.capacity; i < 32; ++i) ASSERT_EQ(buffer[i], u'#') << "written past " << c.capacity;
  }
  WCHAR untouched = u'#';
  EXPECT_EQ(StringCchPrintfW(&untouched, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(untouched, u'#');
}

TEST(StringCchPrintfTest, CopyAndCatReportTruncation) {
  WCHAR buffer[8];
  EXPECT_EQ(StringCchCopyW(buffer, 8, u"\\Wind"), S_OK);
  EXPECT_EQ(StringCchCatW(buffer, 8, u"ows"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"\\Window");
}

}  // namespace
