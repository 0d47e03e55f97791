// The device's UTF-16 string functions.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WcsTest, LengthCountsCodeUnitsBeforeTheTerminator) {
  EXPECT_EQ(wcslen(u""), 0u);
  EXPECT_EQ(wcslen(u"Classic"), 7u);
  EXPECT_EQ(wcslen(u"\U0001F550"), 2u);  // a surrogate pair is two code units
}

TEST(WcsTest, CompareIsByUnsignedCodeUnitAndCaseSensitive) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int sign;
  } cases[] = {
      {u"Classic", u"Classic", 0}, {u"Classic", u"classic", -1}, {u"a", u"ab", -1},
      {u"ab", u"a", 1},            {u"\uFFFF", u"a", 1},          {u"", u"", 0},
  };
  for (const Case& c : cases) {
    int result = wcscmp(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

TEST(WcsTest, CatAppendsAndReverseSearchFindsTheLastMatch) {
  WCHAR buffer[32] = u"\\Windows\\";
  wcscat(buffer, u"*.clv");
  EXPECT_EQ(std::u16string(buffer), u"\\Windows\\*.clv");
  WCHAR path[] = u"\\Windows\\zentick.dll";
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 8);
  EXPECT_EQ(wcsrchr(path, u'/'), nullptr);
  EXPECT_EQ(wcsrchr(path, u'\0'), path + wcslen(path));  // the terminator is part of the string
}

TEST(WcsTest, CaseInsensitiveCompareFoldsAscii) {
  EXPECT_EQ(_wcsicmp(u"ZENTICK.DLL", u"zentick.dll"), 0);
  EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
  EXPECT_NE(_wcsicmp(u"\u00C4", u"\u00E4"), 0);  // beyond ASCII letters keep their case
}

}  // namespace
