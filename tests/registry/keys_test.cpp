// Opening, creating and closing keys: paths, dispositions, access masks and the
// checked handles.
#include <functional>

#include "registry/registry_fixture.h"

namespace {

using KeysTest = RegistryTest;

// A key path is names separated by single backslashes, compared without case;
// a leading backslash or an empty name is refused with ERROR_BAD_PATHNAME, a
// name longer than 255 characters with ERROR_INVALID_PARAMETER; a null or empty
// path opens the key itself.
TEST_F(KeysTest, OpenFollowsPathsAndRefusesMalformedOnes) {
  Key(u"Software\\Vendor\\App");
  struct Case {
    const char16_t* path;
    LONG expected;
  } cases[] = {
      {u"Software", ERROR_SUCCESS},
      {u"software\\VENDOR\\app", ERROR_SUCCESS},
      {u"Software\\Vendor\\App", ERROR_SUCCESS},
      {u"", ERROR_SUCCESS},
      {nullptr, ERROR_SUCCESS},
      {u"Missing", ERROR_FILE_NOT_FOUND},
      {u"Software\\Missing", ERROR_FILE_NOT_FOUND},
      {u"Software\\Vendor\\App\\Deeper", ERROR_FILE_NOT_FOUND},
      {u"\\Software", ERROR_BAD_PATHNAME},
      {u"Software\\\\Vendor", ERROR_BAD_PATHNAME},
      {u"Software\\", ERROR_BAD_PATHNAME},
      {u"\\", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? CeUtf16ToUtf8(c.path) : "(null)");
    HKEY key = kGarbageKey;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, 0, &key), c.expected);
    EXPECT_EQ(GetLastError(), kSentinelError);
    if (c.expected == ERROR_SUCCESS) {
      EXPECT_NE(key, nullptr);
      EXPECT_NE(key, kGarbageKey);
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    } else {
      EXPECT_EQ(key, nullptr);  // a failed open hands out nothing to close
    }
  }
}

TEST_F(KeysTest, KeyNamesMayHave255CharactersButNotMore) {
  std::u16string longest(255, u'k');
  std::u16string tooLong(256, u'k');
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, longest.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, tooLong.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"A\\" + tooLong).c_str(), 0, 0, &key), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(KeyExists(longest));
}

// RegCreateKeyExW makes every missing key of the path and says whether the last
// one is new; a refused path makes nothing.
TEST_F(KeysTest, CreateReportsItsDispositionAndMakesTheWholePath) {
  Key(u"Existing");
  struct Case {
    const char16_t* path;
    LONG expected;
    DWORD disposition;
  } cases[] = {
      {u"New", ERROR_SUCCESS, REG_CREATED_NEW_KEY},
      {u"New", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
      {u"NEW", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
      {u"Existing", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
      {u"Existing\\A\\B\\C", ERROR_SUCCESS, REG_CREATED_NEW_KEY},
      {u"existing\\a\\b", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
      {u"", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
      {nullptr, ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
      {u"\\Lead", ERROR_BAD_PATHNAME, kUntouchedWord},
      {u"Gap\\\\Name", ERROR_BAD_PATHNAME, kUntouchedWord},
      {u"Trail\\", ERROR_BAD_PATHNAME, kUntouchedWord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? CeUtf16ToUtf8(c.path) : "(null)");
    HKEY key = kGarbageKey;
    DWORD disposition = kUntouchedWord;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, 0, nullptr, &key, &disposition), c.expected);
    EXPECT_EQ(disposition, c.disposition);
    EXPECT_EQ(GetLastError(), kSentinelError);
    if (c.expected == ERROR_SUCCESS)
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    else
      EXPECT_EQ(key, nullptr);
  }
  EXPECT_TRUE(KeyExists(u"Existing\\A"));
  EXPECT_TRUE(KeyExists(u"Existing\\A\\B\\C"));
  EXPECT_FALSE(KeyExists(u"Gap"));
  EXPECT_FALSE(KeyExists(u"Trail"));
  EXPECT_FALSE(KeyExists(u"Lead"));
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, 0, &root), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(root), (std::vector<std::u16string>{u"Existing", u"New"}));
  RegCloseKey(root);
}

TEST_F(KeysTest, ANullResultPointerIsRefused) {
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, 0, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(KeyExists(u"X"));
}

// Access masks are taken and not enforced: a key opened with 0 (as the item
// opens its settings) or for reading can be written.
TEST_F(KeysTest, AccessMasksAreAcceptedAndNotEnforced) {
  Key(u"Masks");
  for (REGSAM access : {REGSAM(0), REGSAM(KEY_READ), REGSAM(KEY_QUERY_VALUE), REGSAM(KEY_ALL_ACCESS), ~REGSAM(0)}) {
    SCOPED_TRACE(access);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Masks", 0, access, &key), ERROR_SUCCESS);
    DWORD value = access;
    EXPECT_EQ(RegSetValueExW(key, u"Last", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    EXPECT_EQ(Read(key, u"Last").bytes,
              Bytes({int(access & 0xFF), int((access >> 8) & 0xFF), int((access >> 16) & 0xFF), int(access >> 24)}));
    RegCloseKey(key);
  }
}

// The four roots are there in every registry, each with its own keys.
TEST_F(KeysTest, TheFourRootsAreSeparateTrees) {
  const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
  for (size_t i = 0; i < 4; ++i) {
    HKEY key = nullptr;
    std::u16string name = u"Only" + std::u16string(1, char16_t(u'0' + i));
    ASSERT_EQ(RegCreateKeyExW(roots[i], name.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(SubKeys(roots[i]), (std::vector<std::u16string>{u"Only" + std::u16string(1, char16_t(u'0' + i))}));
  }
}

// Every call checks its key handle: a null, closed, made-up or unsupported
// predefined handle gives ERROR_INVALID_HANDLE and no output.
TEST_F(KeysTest, EveryCallRefusesHandlesThatNameNoOpenKey) {
  HKEY closed = Key(u"Closed");
  opened_.clear();
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  const HKEY bad[] = {nullptr, closed, kGarbageKey, reinterpret_cast<HKEY>(static_cast<intptr_t>(int32_t(0x80000005))),
                      // The first value past HKEY_USERS.
                      reinterpret_cast<HKEY>(static_cast<intptr_t>(int32_t(0x80000004))),
                      reinterpret_cast<HKEY>(uintptr_t(1))};
  struct Call {
    const char* name;
    std::function<LONG(HKEY)> call;
  } calls[] = {
      {"RegOpenKeyExW",
       [](HKEY k) {
         HKEY out = kGarbageKey;
         LONG r = RegOpenKeyExW(k, u"", 0, 0, &out);
         EXPECT_EQ(out, nullptr);
         return r;
       }},
      {"RegCreateKeyExW",
       [](HKEY k) {
         HKEY out = kGarbageKey;
         LONG r = RegCreateKeyExW(k, u"S", 0, nullptr, 0, 0, nullptr, &out, nullptr);
         EXPECT_EQ(out, nullptr);
         return r;
       }},
      {"RegQueryValueExW",
       [](HKEY k) {
         DWORD size = 4;
         return RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, &size);
       }},
      {"RegSetValueExW", [](HKEY k) { return RegSetValueExW(k, u"v", 0, REG_BINARY, nullptr, 0); }},
      {"RegDeleteValueW", [](HKEY k) { return RegDeleteValueW(k, u"v"); }},
      {"RegDeleteKeyW", [](HKEY k) { return RegDeleteKeyW(k, u"S"); }},
      {"RegEnumKeyExW",
       [](HKEY k) {
         WCHAR n[8];
         DWORD l = 8;
         return RegEnumKeyExW(k, 0, n, &l, nullptr, nullptr, nullptr, nullptr);
       }},
      {"RegEnumValueW",
       [](HKEY k) {
         WCHAR n[8];
         DWORD l = 8;
         return RegEnumValueW(k, 0, n, &l, nullptr, nullptr, nullptr, nullptr);
       }},
      {"RegCloseKey", [](HKEY k) { return RegCloseKey(k); }},
  };
  for (const Call& c : calls) {
    for (HKEY handle : bad) {
      SCOPED_TRACE(testing::Message() << c.name << " on " << handle);
      EXPECT_EQ(c.call(handle), ERROR_INVALID_HANDLE);
      EXPECT_EQ(GetLastError(), kSentinelError);
    }
  }
}

// A handle closes once; the predefined roots need no closing and closing them
// does no harm. CloseHandle is not for registry keys.
TEST_F(KeysTest, HandlesCloseOnceAndOnlyWithRegCloseKey) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Once", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(key));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_EQ(RegSetValueExW(key, u"Still", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);  // still open
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(root, u"", 0, 0, &key), ERROR_SUCCESS);  // the root still works
    RegCloseKey(key);
  }
  EXPECT_EQ(GetLastError(), kSentinelError);
}

// Two handles to one key are two handles: closing one leaves the other working.
TEST_F(KeysTest, EachOpenGivesItsOwnHandle) {
  HKEY first = nullptr;
  HKEY second = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, nullptr, 0, 0, nullptr, &first, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(first, nullptr, 0, 0, &second), ERROR_SUCCESS);
  EXPECT_NE(first, second);
  ASSERT_EQ(RegCloseKey(first), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(second, u"v", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
}

}  // namespace
