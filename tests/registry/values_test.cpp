// Values: types and bytes kept exactly as written, the size protocol of
// RegQueryValueExW, the default value and the argument checks.
#include <optional>

#include "registry/registry_fixture.h"

namespace {

class ValuesTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    key_ = Key(u"Values");
    Set(key_, u"Five", REG_BINARY, Bytes({1, 2, 3, 4, 5}));
    Set(key_, u"Empty", REG_SZ, {});
    Set(key_, u"", REG_SZ, Utf16Bytes(u"def"));
  }
  HKEY key_ = nullptr;
};

// RegQueryValueExW: a null data pointer asks for the size; a buffer of at least
// the size gets the bytes and the size; a smaller one gets nothing, the call
// answers ERROR_MORE_DATA and the size variable holds the size needed. The type
// is reported whenever the value exists. A null or empty name is the default value.
TEST_F(ValuesTest, QueryReportsSizesAndCopiesOnlyWhatFits) {
  struct Case {
    const char* what;
    const char16_t* name;
    bool reserved;
    bool wantType;
    bool giveBuffer;
    std::optional<DWORD> size;  // nullopt: no size variable
    LONG expected;
    DWORD type;  // kUntouchedWord when it must stay untouched
    std::optional<DWORD> sizeOut;
    std::vector<BYTE> written;  // the buffer's leading bytes; the rest stays pattern
  } cases[] = {
      {"exact buffer", u"Five", false, true, true, 5, ERROR_SUCCESS, REG_BINARY, 5, Bytes({1, 2, 3, 4, 5})},
      {"larger buffer", u"Five", false, true, true, 16, ERROR_SUCCESS, REG_BINARY, 5, Bytes({1, 2, 3, 4, 5})},
      {"one byte short", u"Five", false, true, true, 4, ERROR_MORE_DATA, REG_BINARY, 5, {}},
      {"no room at all", u"Five", false, true, true, 0, ERROR_MORE_DATA, REG_BINARY, 5, {}},
      {"size only", u"Five", false, true, false, 0, ERROR_SUCCESS, REG_BINARY, 5, {}},
      {"size only, big guess", u"Five", false, false, false, 100, ERROR_SUCCESS, kUntouchedWord, 5, {}},
      {"existence only", u"Five", false, false, false, std::nullopt, ERROR_SUCCESS, kUntouchedWord, std::nullopt, {}},
      {"type only", u"Five", false, true, false, std::nullopt, ERROR_SUCCESS, REG_BINARY, std::nullopt, {}},
      {"other case", u"fIVE", false, true, true, 8, ERROR_SUCCESS, REG_BINARY, 5, Bytes({1, 2, 3, 4, 5})},
      {"empty value", u"Empty", false, true, true, 8, ERROR_SUCCESS, REG_SZ, 0, {}},
      {"null name is the default", nullptr, false, true, true, 8, ERROR_SUCCESS, REG_SZ, 8, Utf16Bytes(u"def")},
      {"empty name is the default", u"", false, true, true, 8, ERROR_SUCCESS, REG_SZ, 8, Utf16Bytes(u"def")},
      {"missing value", u"Six", false, true, true, 8, ERROR_FILE_NOT_FOUND, kUntouchedWord, 8, {}},
      {"buffer without size",
       u"Five",
       false,
       true,
       true,
       std::nullopt,
       ERROR_INVALID_PARAMETER,
       kUntouchedWord,
       std::nullopt,
       {}},
      {"reserved pointer", u"Five", true, true, true, 8, ERROR_INVALID_PARAMETER, kUntouchedWord, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> buffer(32, kPattern);
    DWORD type = kUntouchedWord;
    DWORD size = c.size.value_or(0);
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExW(key_, c.name, c.reserved ? &reserved : nullptr, c.wantType ? &type : nullptr,
                               c.giveBuffer ? buffer.data() : nullptr, c.size ? &size : nullptr),
              c.expected);
    EXPECT_EQ(GetLastError(), kSentinelError);
    EXPECT_EQ(type, c.type);
    if (c.sizeOut) {
      EXPECT_EQ(size, *c.sizeOut);
    }
    std::vector<BYTE> expected = c.written;
    expected.resize(buffer.size(), kPattern);
    EXPECT_EQ(buffer, expected);
  }
}

// What is written is what is read: the type number, the size and every byte, with
// no terminator added, none taken away and no size rounded.
TEST_F(ValuesTest, TypesAndBytesAreKeptExactly) {
  std::vector<BYTE> large(100000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 7 + (i >> 8));
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"terminated string", REG_SZ, Utf16Bytes(u"Classic")},
      {"string without terminator", REG_SZ, Utf16Bytes(u"abc", false)},
      {"string of an odd size", REG_SZ, Bytes({'a', 0, 'b'})},
      {"string with a 0 inside", REG_SZ, Utf16Bytes(std::u16string(u"a\0b", 3))},
      {"empty string", REG_SZ, {}},
      {"four-byte number", REG_DWORD, Bytes({0xF6, 0xFF, 0xFF, 0xFF})},
      {"two-byte number", REG_DWORD, Bytes({0x34, 0x12})},
      {"eight-byte number", REG_DWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"empty number", REG_DWORD, {}},
      {"binary with zeros", REG_BINARY, Bytes({0, 0, 0xFF, 0, 1})},
      {"empty binary", REG_BINARY, {}},
      {"multi-string", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"one\0two\0", 8))},
      {"no type", REG_NONE, Bytes({9})},
      {"unknown type", 0x12345678, Bytes({1, 2})},
      {"largest type", 0xFFFFFFFF, Bytes({3})},
      {"100000 bytes", REG_BINARY, large},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string name = u"Case" + std::u16string(1, char16_t(u'A' + index++));
    Set(key_, name, c.type, c.bytes);
    Stored stored = Read(key_, name.c_str());
    EXPECT_EQ(stored.result, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.bytes, c.bytes);
  }
  // And again from a second handle, so nothing came from a cache of the first.
  HKEY other = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Values", 0, 0, &other), ERROR_SUCCESS);
  index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string name = u"Case" + std::u16string(1, char16_t(u'A' + index++));
    Stored stored = Read(other, name.c_str());
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.bytes, c.bytes);
  }
  RegCloseKey(other);
}

// Writing a value again replaces its type and bytes whole.
TEST_F(ValuesTest, RewritingReplacesTypeAndSize) {
  const struct {
    DWORD type;
    std::vector<BYTE> bytes;
  } steps[] = {{REG_DWORD, Bytes({1, 0, 0, 0})},
               {REG_SZ, Utf16Bytes(u"longer text")},
               {REG_BINARY, {}},
               {REG_DWORD, Bytes({7, 0})}};
  for (const auto& step : steps) {
    Set(key_, u"Changing", step.type, step.bytes);
    Stored stored = Read(key_, u"Changing");
    EXPECT_EQ(stored.type, step.type);
    EXPECT_EQ(stored.bytes, step.bytes);
  }
}

// The settings reader's pattern: one size variable for two reads. A 2-byte value
// read into a 4-byte field fills 2 bytes and sets the size to 2; the next read,
// of a 4-byte value, then fails with ERROR_MORE_DATA, asks for 4 and leaves its
// field alone.
TEST_F(ValuesTest, ASharedSizeVariableCarriesTheShorterSizeOn) {
  Set(key_, u"Position", REG_DWORD, Bytes({0x34, 0x12}));
  Set(key_, u"Seconds", REG_DWORD, Bytes({1, 0, 0, 0}));
  DWORD position = 0xAABBCCDD;
  DWORD seconds = kUntouchedWord;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key_, u"Position", nullptr, nullptr, reinterpret_cast<BYTE*>(&position), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(position, 0xAABB1234u);
  EXPECT_EQ(RegQueryValueExW(key_, u"Seconds", nullptr, nullptr, reinterpret_cast<BYTE*>(&seconds), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(seconds, kUntouchedWord);
}

// RegSetValueExW refuses a null data pointer with a size, and a value name over
// 16383 characters; a null pointer with size 0 stores an empty value.
TEST_F(ValuesTest, SetChecksItsArguments) {
  EXPECT_EQ(RegSetValueExW(key_, u"NoData", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Read(key_, u"NoData").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(key_, u"Nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  Stored nothing = Read(key_, u"Nothing");
  EXPECT_EQ(nothing.result, ERROR_SUCCESS);
  EXPECT_TRUE(nothing.bytes.empty());
  std::u16string longest(16383, u'v');
  std::u16string tooLong(16384, u'v');
  BYTE one = 1;
  EXPECT_EQ(RegSetValueExW(key_, longest.c_str(), 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
  EXPECT_EQ(Read(key_, longest.c_str()).bytes, Bytes({1}));
  EXPECT_EQ(RegSetValueExW(key_, tooLong.c_str(), 0, REG_BINARY, &one, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

TEST_F(ValuesTest, TheDefaultValueIsNamedByNullOrEmpty) {
  BYTE a = 'a';
  BYTE b = 'b';
  ASSERT_EQ(RegSetValueExW(key_, nullptr, 0, REG_BINARY, &a, 1), ERROR_SUCCESS);
  EXPECT_EQ(Read(key_, u"").bytes, Bytes({'a'}));
  ASSERT_EQ(RegSetValueExW(key_, u"", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
  EXPECT_EQ(Read(key_, nullptr).bytes, Bytes({'b'}));
  EXPECT_EQ(RegDeleteValueW(key_, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(Read(key_, u"").result, ERROR_FILE_NOT_FOUND);
}

TEST_F(ValuesTest, DeleteValueRemovesOneValueOfAnyCase) {
  EXPECT_EQ(RegDeleteValueW(key_, u"FIVE"), ERROR_SUCCESS);
  EXPECT_EQ(Read(key_, u"Five").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key_, u"Five"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Read(key_, u"Empty").result, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

// A value of one key is not a value of another, nor of the key's subkeys.
TEST_F(ValuesTest, ValuesBelongToTheirKey) {
  HKEY child = Key(u"Values\\Child");
  EXPECT_EQ(Read(child, u"Five").result, ERROR_FILE_NOT_FOUND);
  Set(child, u"Five", REG_SZ, Utf16Bytes(u"child"));
  EXPECT_EQ(Read(key_, u"Five").bytes, Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Five").result, ERROR_FILE_NOT_FOUND);
}

// The roots hold values too.
TEST_F(ValuesTest, RootsHoldValues) {
  Set(HKEY_CURRENT_USER, u"AtTheRoot", REG_BINARY, Bytes({4}));
  EXPECT_EQ(Read(HKEY_CURRENT_USER, u"attheroot").bytes, Bytes({4}));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"AtTheRoot").result, ERROR_FILE_NOT_FOUND);
}

}  // namespace
