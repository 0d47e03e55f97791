// Enumeration: subkeys in the order of their names compared without case, code
// unit by code unit; values in the order in which they were first written;
// ERROR_NO_MORE_ITEMS past the end; ERROR_MORE_DATA for a name that does not fit.
#include <chrono>

#include "registry/registry_fixture.h"

namespace {

using EnumTest = RegistryTest;

int64_t FileTimeNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return 116444736000000000 + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

TEST_F(EnumTest, SubKeysComeInTheOrderOfTheirFoldedNames) {
  HKEY parent = Key(u"Order");
  for (const char16_t* name : {u"b", u"Ä", u"A", u"C", u"a2", u"z", u"Ω", u"B1"})
    Key(std::u16string(u"Order\\") + name);
  // Folded: a, a2, b, b1, c, z, ä (U+E4), ω (U+3C9).
  EXPECT_EQ(SubKeys(parent), (std::vector<std::u16string>{u"A", u"a2", u"b", u"B1", u"C", u"z", u"Ä", u"Ω"}));
}

TEST_F(EnumTest, ValuesComeInTheOrderFirstWritten) {
  HKEY key = Key(u"Order");
  for (const char16_t* name : {u"zeta", u"Alpha", u"mid", u""}) Set(key, name, REG_BINARY, Bytes({1}));
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid", u""}));
  Set(key, u"ZETA", REG_DWORD, Bytes({2, 0, 0, 0}));  // rewriting keeps the place
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid", u""}));
  ASSERT_EQ(RegDeleteValueW(key, u"alpha"), ERROR_SUCCESS);
  Set(key, u"alpha", REG_BINARY, Bytes({3}));  // a deleted value written again goes last
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"zeta", u"mid", u"", u"alpha"}));
}

TEST_F(EnumTest, PastTheEndIsNoMoreItemsAndWritesNothing) {
  HKEY key = Key(u"End");
  Key(u"End\\Only");
  Set(key, u"only", REG_BINARY, Bytes({1}));
  for (DWORD index : {DWORD(1), DWORD(2), DWORD(1000), DWORD(0xFFFFFFFF)}) {
    SCOPED_TRACE(index);
    WCHAR name[16];
    std::fill(std::begin(name), std::end(name), kUntouchedUnit);
    DWORD length = 16;
    DWORD type = kUntouchedWord;
    EXPECT_EQ(RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValueW(key, index, name, &length, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(type, kUntouchedWord);
    EXPECT_EQ(name[0], kUntouchedUnit);
  }
  HKEY empty = Key(u"End\\Only");
  WCHAR name[16];
  DWORD length = 16;
  EXPECT_EQ(RegEnumKeyExW(empty, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValueW(empty, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

// The name length is in characters and must leave room for the terminating 0; on
// success it holds the name's length without it. A name that does not fit gives
// ERROR_MORE_DATA and leaves the buffer and the length as they were.
TEST_F(EnumTest, NameBuffersMustHoldTheNameAndItsTerminator) {
  HKEY key = Key(u"Sizes");
  Key(u"Sizes\\Four");
  Set(key, u"Four", REG_BINARY, Bytes({1, 2}));
  struct Case {
    DWORD length;
    LONG expected;
  } cases[] = {
      {0, ERROR_MORE_DATA}, {3, ERROR_MORE_DATA}, {4, ERROR_MORE_DATA}, {5, ERROR_SUCCESS}, {12, ERROR_SUCCESS}};
  for (bool values : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (values ? "values" : "keys") << ", length " << c.length);
      WCHAR name[12];
      std::fill(std::begin(name), std::end(name), kUntouchedUnit);
      DWORD length = c.length;
      LONG result = values ? RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr)
                           : RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
      EXPECT_EQ(result, c.expected);
      std::u16string expected(12, kUntouchedUnit);
      if (c.expected == ERROR_SUCCESS) {
        expected.replace(0, 5, std::u16string(u"Four\0", 5));
        EXPECT_EQ(length, 4u);
      } else {
        EXPECT_EQ(length, c.length);
      }
      EXPECT_EQ(std::u16string(name, 12), expected);
    }
  }
}

// RegEnumValueW reports the type and data as a query does: with a data buffer too
// small it gives the name, the type and the size needed, ERROR_MORE_DATA, and
// leaves the data buffer alone.
TEST_F(EnumTest, EnumeratedValuesFollowTheQuerySizeRules) {
  HKEY key = Key(u"Data");
  Set(key, u"v", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0", 4)));  // 10 bytes
  struct Case {
    bool giveBuffer;
    DWORD size;
    LONG expected;
    bool dataWritten;
  } cases[] = {{true, 10, ERROR_SUCCESS, true}, {true, 9, ERROR_MORE_DATA, false}, {false, 0, ERROR_SUCCESS, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << (c.giveBuffer ? " with buffer" : " without"));
    WCHAR name[4];
    DWORD length = 4;
    DWORD type = kUntouchedWord;
    std::vector<BYTE> data(16, kPattern);
    DWORD size = c.size;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, c.giveBuffer ? data.data() : nullptr, &size),
              c.expected);
    EXPECT_EQ(std::u16string(name, length), u"v");
    EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
    EXPECT_EQ(size, 10u);
    std::vector<BYTE> expected(16, kPattern);
    if (c.dataWritten) {
      std::vector<BYTE> bytes = Utf16Bytes(std::u16string(u"a\0b\0", 4));
      std::copy(bytes.begin(), bytes.end(), expected.begin());
    }
    EXPECT_EQ(data, expected);
  }
}

TEST_F(EnumTest, EnumerationRefusesMissingOutputsAndReservedPointers) {
  HKEY key = Key(u"Args");
  Key(u"Args\\Sub");
  Set(key, u"v", REG_BINARY, Bytes({1}));
  WCHAR name[8];
  DWORD length = 8;
  DWORD reserved = 0;
  BYTE data[4];
  EXPECT_EQ(RegEnumKeyExW(key, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, name, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueW(key, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueW(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

// Keys carry no class; the last write time is that of the key's last change.
TEST_F(EnumTest, SubKeysReportAnEmptyClassAndTheirLastWriteTime) {
  HKEY parent = Key(u"Times");
  int64_t before = FileTimeNow();
  HKEY child = Key(u"Times\\Child");
  Set(child, u"v", REG_BINARY, Bytes({1}));
  int64_t after = FileTimeNow();
  WCHAR name[8];
  DWORD length = 8;
  WCHAR keyClass[4] = {kUntouchedUnit, kUntouchedUnit, kUntouchedUnit, kUntouchedUnit};
  DWORD classLength = 4;
  FILETIME written = {kUntouchedWord, kUntouchedWord};
  ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &length, nullptr, keyClass, &classLength, &written), ERROR_SUCCESS);
  EXPECT_EQ(keyClass[0], 0);
  EXPECT_EQ(classLength, 0u);
  int64_t when = (int64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  EXPECT_GE(when, before);
  EXPECT_LE(when, after);
}

// Enumerating a predefined root lists its top-level keys.
TEST_F(EnumTest, RootsEnumerateLikeKeys) {
  Key(u"Software");
  Key(u"System");
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE), (std::vector<std::u16string>{u"Software", u"System"}));
  EXPECT_TRUE(SubKeys(HKEY_USERS).empty());
}

}  // namespace
