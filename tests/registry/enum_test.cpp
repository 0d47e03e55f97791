// Enumeration: subkeys in the order of their names compared without case, code
// unit by code unit; values in the order in which they were first written;
// ERROR_NO_MORE_ITEMS past the end; ERROR_MORE_DATA for a name that does not fit.
#include <ceemu_registry.h>
#include <sqlite3.h>

#include <algorithm>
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

// ---- Enumeration as a walk: each step goes on from the last one --------------

// The name at an index, or empty with the call's result when there is none.
std::u16string ValueNameAt(HKEY key, DWORD index, LONG* result) {
  WCHAR name[64];
  DWORD length = 64;
  *result = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  return *result == ERROR_SUCCESS ? std::u16string(name, length) : std::u16string();
}

std::u16string SubKeyAt(HKEY key, DWORD index, LONG* result) {
  WCHAR name[64];
  DWORD length = 64;
  *result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  return *result == ERROR_SUCCESS ? std::u16string(name, length) : std::u16string();
}

// A walk over the values with writes, deletes and jumps between its steps: every
// index names what it names in the registry as it is at that moment, exactly as
// when each step counted from the start. Two handles to the same key walk on
// their own.
TEST_F(EnumTest, AWalkInterleavedWithChangesSeesTheRegistryAsItIsAtEachStep) {
  HKEY first = Key(u"Walk");
  HKEY second = Key(u"Walk");
  std::vector<std::u16string> model;  // the values in enumeration order
  auto add = [&](const std::u16string& name) {
    Set(first, name, REG_BINARY, Bytes({1}));
    if (std::find(model.begin(), model.end(), name) == model.end()) model.push_back(name);
  };
  auto remove = [&](size_t at) {
    ASSERT_EQ(RegDeleteValueW(first, model[at].c_str()), ERROR_SUCCESS);
    model.erase(model.begin() + static_cast<long>(at));
  };
  for (int i = 0; i < 40; ++i) add(u"v" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                                   std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));

  unsigned state = 12345;
  auto next = [&](unsigned bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  DWORD indexFirst = 0;
  DWORD indexSecond = 0;
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    switch (next(10)) {
      case 0: add(u"n" + std::u16string(1, static_cast<char16_t>(u'a' + next(26)))); break;
      case 1: if (!model.empty()) remove(next(static_cast<unsigned>(model.size()))); break;
      case 2: Set(first, model.empty() ? u"x" : model[0], REG_DWORD, Bytes({2, 0, 0, 0}));
              if (model.empty()) model.push_back(u"x");
              break;
      case 3: indexFirst = next(static_cast<unsigned>(model.size() + 2)); break;  // a jump
      default: break;
    }
    HKEY handle = next(3) == 0 ? second : first;
    DWORD& index = handle == second ? indexSecond : indexFirst;
    LONG result = ERROR_SUCCESS;
    std::u16string name = ValueNameAt(handle, index, &result);
    if (index < model.size()) {
      ASSERT_EQ(result, ERROR_SUCCESS) << index;
      ASSERT_EQ(CeUtf16ToUtf8(name), CeUtf16ToUtf8(model[index])) << index;
      ++index;
    } else {
      ASSERT_EQ(result, ERROR_NO_MORE_ITEMS) << index;
      index = 0;
    }
  }
}

// A change made through another connection to the database (another program on
// the device) between two steps is seen at the next step, for values and subkeys.
TEST_F(EnumTest, AChangeByAnotherProgramBetweenStepsIsSeen) {
  HKEY key = Key(u"Other");
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
    Set(key, name, REG_BINARY, Bytes({1}));
    Key(std::u16string(u"Other\\") + name);
  }
  LONG result = ERROR_SUCCESS;
  ASSERT_EQ(CeUtf16ToUtf8(ValueNameAt(key, 0, &result)), "a");
  ASSERT_EQ(CeUtf16ToUtf8(ValueNameAt(key, 1, &result)), "b");
  ASSERT_EQ(CeUtf16ToUtf8(SubKeyAt(key, 0, &result)), "a");
  ASSERT_EQ(CeUtf16ToUtf8(SubKeyAt(key, 1, &result)), "b");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(CeRegistryDatabasePath().c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 5000);
  // Removes the first value and the first subkey (rows named "a", stored as UTF-16).
  const char* sql =
      "DELETE FROM vals WHERE name = x'6100';"
      "DELETE FROM keys WHERE name = x'6100' AND parent = (SELECT id FROM keys WHERE name = x'4f00740068006500720000'"
      " OR name = x'4f007400680065007200');";
  ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
  sqlite3_close(other);

  // Index 2 is now "d" for both (a, b, c, d without a).
  EXPECT_EQ(CeUtf16ToUtf8(ValueNameAt(key, 2, &result)), "d");
  EXPECT_EQ(CeUtf16ToUtf8(SubKeyAt(key, 2, &result)), "d");
}

namespace {

std::u16string Numbered(const char16_t* prefix, int i) {
  std::u16string name = prefix;
  for (char c : std::to_string(1000 + i)) name += static_cast<char16_t>(c);
  return name;
}

}  // namespace

// A long walk reads entries ahead of the caller: each index still gives its own
// entry once, large values come whole, and a call that found the name buffer too
// short gives the same entry when asked again.
TEST_F(EnumTest, ALongWalkGivesEveryEntryOnceWhateverItsSize) {
  constexpr int kCount = 700;
  HKEY key = Key(u"Long");
  auto payload = [](int i) {
    // Every 50th value is large, so that a batch ends early on its size.
    std::vector<BYTE> bytes(i % 50 == 7 ? 150 * 1024 : 4);
    for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<BYTE>(i + j);
    return bytes;
  };
  for (int i = 0; i < kCount; ++i) {
    Set(key, Numbered(u"v", i), REG_BINARY, payload(i));
    Key(u"Long\\" + Numbered(u"k", i));
  }

  std::vector<BYTE> data(200 * 1024);
  for (DWORD index = 0; index < kCount; ++index) {
    SCOPED_TRACE(index);
    WCHAR name[64];
    DWORD length = index % 97 == 5 ? 2 : 64;  // now and then too short, then asked again
    DWORD size = static_cast<DWORD>(data.size());
    LONG result = RegEnumValueW(key, index, name, &length, nullptr, nullptr, data.data(), &size);
    if (result == ERROR_MORE_DATA) {
      length = 64;
      size = static_cast<DWORD>(data.size());
      result = RegEnumValueW(key, index, name, &length, nullptr, nullptr, data.data(), &size);
    }
    ASSERT_EQ(result, ERROR_SUCCESS);
    ASSERT_EQ(CeUtf16ToUtf8(std::u16string(name, length)), CeUtf16ToUtf8(Numbered(u"v", static_cast<int>(index))));
    std::vector<BYTE> wanted = payload(static_cast<int>(index));
    ASSERT_EQ(size, wanted.size());
    ASSERT_TRUE(std::equal(wanted.begin(), wanted.end(), data.begin()));

    LONG keyResult = ERROR_SUCCESS;
    std::u16string subKey = SubKeyAt(key, index, &keyResult);
    ASSERT_EQ(keyResult, ERROR_SUCCESS);
    ASSERT_EQ(CeUtf16ToUtf8(subKey), CeUtf16ToUtf8(Numbered(u"k", static_cast<int>(index))));
  }
  LONG result = ERROR_SUCCESS;
  EXPECT_TRUE(ValueNameAt(key, kCount, &result).empty());
  EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(SubKeyAt(key, kCount, &result).empty());
  EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
}
