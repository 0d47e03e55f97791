// The registry lives in one database file in the device root, follows the root
// when it changes, and refuses a database it cannot trust rather than touching it.
#include <ceemu_registry.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "registry/registry_fixture.h"

namespace {

using DeviceRootTest = RegistryTest;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DeviceRootTest, TheRegistryIsOneDatabaseFileInTheRoot) {
  EXPECT_EQ(CeRegistryDatabasePath(), root_.path() + "/registry.db");
  Key(u"Touch");
  EXPECT_TRUE(std::filesystem::is_regular_file(root_.path() + "/registry.db"));
}

// Setting another root moves the registry calls to that root's database; a
// handle opened before keeps working on the database it was opened in.
TEST_F(DeviceRootTest, ChangingTheRootChangesTheRegistry) {
  HKEY first = Key(u"First");
  Set(first, u"v", REG_BINARY, Bytes({1}));
  {
    TempDeviceRoot second;  // now the current root
    EXPECT_FALSE(KeyExists(u"First"));
    Key(u"Second");
    Set(first, u"w", REG_BINARY, Bytes({2}));  // through the old handle: the first root's key
    EXPECT_EQ(Read(first, u"v").bytes, Bytes({1}));
    CeSetDeviceRoot(root_.path().c_str());
  }
  EXPECT_TRUE(KeyExists(u"First"));
  EXPECT_FALSE(KeyExists(u"Second"));
  EXPECT_EQ(Read(Key(u"First"), u"w").bytes, Bytes({2}));
}

// A file that is not a registry database, or one of a later layout, is refused
// with the registry's errors and left as it was.
TEST_F(DeviceRootTest, ADatabaseThatCannotBeTrustedIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    LONG expected;
  } cases[] = {
      {"not a database",
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(4096, 'x'); },
       ERROR_REGISTRY_CORRUPT},
      {"a later layout",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE later(x); PRAGMA user_version=7", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       ERROR_BADDB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDeviceRoot root;
    std::string path = root.path() + "/registry.db";
    c.make(path);
    std::string before = FileText(path);
    HKEY key = kGarbageKey;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, nullptr, 0, 0, nullptr, &key, nullptr), c.expected);
    EXPECT_EQ(key, nullptr);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"v", nullptr, nullptr, nullptr, &size), c.expected);
    EXPECT_EQ(FileText(path), before);
    EXPECT_EQ(GetLastError(), kSentinelError);
  }
}

// A root whose folder does not exist gives ERROR_CANTOPEN; once the folder is
// there, the registry works without anything else being done.
TEST_F(DeviceRootTest, AMissingRootFolderFailsUntilItExists) {
  std::string folder = root_.path() + "/later";
  CeSetDeviceRoot(folder.c_str());
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_CANTOPEN);
  std::filesystem::create_directory(folder);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(folder + "/registry.db"));
}

}  // namespace
