// Deleting keys: a key goes with all its subkeys and values, the roots stay, and
// handles to a deleted key answer ERROR_KEY_DELETED from then on.
#include <functional>

#include "registry/registry_fixture.h"

namespace {

class DeleteTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Set(Key(u"Tree"), u"top", REG_BINARY, Bytes({1}));
    Set(Key(u"Tree\\Branch"), u"mid", REG_BINARY, Bytes({2}));
    Set(Key(u"Tree\\Branch\\Leaf"), u"low", REG_BINARY, Bytes({3}));
    Key(u"Tree\\Other");
    Key(u"Neighbour");
  }
};

TEST_F(DeleteTest, AKeyGoesWithItsWholeSubtree) {
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"tree"), ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), kSentinelError);
  for (const char16_t* path : {u"Tree", u"Tree\\Branch", u"Tree\\Branch\\Leaf", u"Tree\\Other"}) {
    SCOPED_TRACE(CeUtf16ToUtf8(path));
    EXPECT_FALSE(KeyExists(path));
  }
  EXPECT_TRUE(KeyExists(u"Neighbour"));
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Neighbour"});
  // The same path made again starts empty.
  HKEY fresh = Key(u"Tree");
  EXPECT_TRUE(SubKeys(fresh).empty());
  EXPECT_TRUE(ValueNames(fresh).empty());
  HKEY leaf = Key(u"Tree\\Branch\\Leaf");
  EXPECT_EQ(Read(leaf, u"low").result, ERROR_FILE_NOT_FOUND);
}

TEST_F(DeleteTest, DeleteRefusesWhatItCannotDelete) {
  HKEY tree = Key(u"Tree");
  struct Case {
    const char* what;
    HKEY key;
    const char16_t* path;
    LONG expected;
  } cases[] = {
      {"missing key", HKEY_LOCAL_MACHINE, u"Missing", ERROR_FILE_NOT_FOUND},
      {"missing below", HKEY_LOCAL_MACHINE, u"Tree\\Missing\\Leaf", ERROR_FILE_NOT_FOUND},
      {"null path", HKEY_LOCAL_MACHINE, nullptr, ERROR_INVALID_PARAMETER},
      {"a root itself", HKEY_LOCAL_MACHINE, u"", ERROR_ACCESS_DENIED},
      {"leading backslash", HKEY_LOCAL_MACHINE, u"\\Tree", ERROR_BAD_PATHNAME},
      {"empty name", tree, u"Branch\\\\Leaf", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RegDeleteKeyW(c.key, c.path), c.expected);
  }
  EXPECT_TRUE(KeyExists(u"Tree\\Branch\\Leaf"));
  EXPECT_EQ(GetLastError(), kSentinelError);
}

TEST_F(DeleteTest, AnEmptyPathDeletesTheKeyOfTheHandle) {
  HKEY branch = Key(u"Tree\\Branch");
  EXPECT_EQ(RegDeleteKeyW(branch, u""), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(u"Tree\\Branch"));
  EXPECT_TRUE(KeyExists(u"Tree\\Other"));
}

// Every call on a handle whose key is gone, or whose key's ancestor is gone,
// answers ERROR_KEY_DELETED, also once a key of the same path exists again.
// Closing such a handle still works.
TEST_F(DeleteTest, HandlesToDeletedKeysAnswerKeyDeleted) {
  HKEY branch = nullptr;
  HKEY leaf = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Tree\\Branch", 0, 0, &branch), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Tree\\Branch\\Leaf", 0, 0, &leaf), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Tree"), ERROR_SUCCESS);
  Set(Key(u"Tree\\Branch\\Leaf"), u"low", REG_BINARY, Bytes({9}));  // the same path, a new key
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
      {"RegOpenKeyExW below",
       [](HKEY k) {
         HKEY out;
         return RegOpenKeyExW(k, u"Leaf", 0, 0, &out);
       }},
      {"RegCreateKeyExW",
       [](HKEY k) {
         HKEY out;
         return RegCreateKeyExW(k, u"New", 0, nullptr, 0, 0, nullptr, &out, nullptr);
       }},
      {"RegQueryValueExW",
       [](HKEY k) {
         DWORD size = 0;
         return RegQueryValueExW(k, u"low", nullptr, nullptr, nullptr, &size);
       }},
      {"RegSetValueExW", [](HKEY k) { return RegSetValueExW(k, u"v", 0, REG_BINARY, nullptr, 0); }},
      {"RegDeleteValueW", [](HKEY k) { return RegDeleteValueW(k, u"low"); }},
      {"RegDeleteKeyW", [](HKEY k) { return RegDeleteKeyW(k, u""); }},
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
  };
  for (const Call& c : calls) {
    for (HKEY handle : {branch, leaf}) {
      SCOPED_TRACE(testing::Message() << c.name << (handle == branch ? " on the deleted key" : " below it"));
      EXPECT_EQ(c.call(handle), ERROR_KEY_DELETED);
    }
  }
  EXPECT_FALSE(KeyExists(u"Tree\\Branch\\New"));
  EXPECT_EQ(Read(Key(u"Tree\\Branch\\Leaf"), u"low").bytes, Bytes({9}));  // the new key is untouched
  EXPECT_EQ(RegCloseKey(branch), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), kSentinelError);
}

// A handle to a deleted key never comes to name a key made after it, not even
// the very next one.
TEST_F(DeleteTest, AHandleToADeletedKeyNeverNamesALaterKey) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HKEY last = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Last", 0, nullptr, 0, 0, nullptr, &last, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Last"), ERROR_SUCCESS);
    HKEY next = Key(u"Next" + std::u16string(1, char16_t(u'0' + round)));
    EXPECT_EQ(RegSetValueExW(last, u"stray", 0, REG_BINARY, nullptr, 0), ERROR_KEY_DELETED);
    EXPECT_TRUE(ValueNames(next).empty());
    RegCloseKey(last);
  }
}

}  // namespace
