// The registry lives in one database file in the device root, follows the root
// when it changes, and refuses a database it cannot trust rather than touching it.
#include <ceemu_registry.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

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

// The check that programs run first names the database and what is wrong with
// it, for every kind of database they cannot use, and passes a good one.
TEST_F(DeviceRootTest, TheCheckNamesTheDatabaseAndWhatIsWrongWithIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool mustExist;
    const char* reason;  // empty: the check passes
  } cases[] = {
      {"a good registry",
       [](const std::string&) {
         HKEY key = nullptr;
         ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Good", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         RegCloseKey(key);
       },
       true, ""},
      {"missing", [](const std::string&) {}, true, "no registry"},
      {"not a database",
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(4096, 'x'); }, false,
       "file is not a database"},
      {"a later layout",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE later(x); PRAGMA user_version=7", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       false, "later version of the registry (layout 7)"},
      {"truncated",
       [](const std::string& path) {
         HKEY key = nullptr;
         ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Soon\\Cut", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         for (int i = 0; i < 400; ++i) {
           std::u16string name = u"value" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                 std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
           std::vector<BYTE> data(200, static_cast<BYTE>(i));
           ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, data.data(), 200), ERROR_SUCCESS);
         }
         RegCloseKey(key);
         CeRegistryClose();
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       },
       false, "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDeviceRoot root;
    std::string path = root.path() + "/registry.db";
    c.make(path);
    std::string problem;
    const bool usable = CeRegistryCheck(c.mustExist, &problem);
    EXPECT_EQ(usable, *c.reason == 0) << problem;
    if (*c.reason) {
      EXPECT_EQ(problem.rfind(path + ": ", 0), 0u) << problem;
      EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
    if (std::string(c.what) == "missing") {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

// After the database is closed (as each program does when it ends), the database
// file alone holds every value: a copy of registry.db without its log reads back
// all of them, and the log is empty.
TEST_F(DeviceRootTest, AfterCloseTheDatabaseFileAloneHoldsEveryValue) {
  HKEY key = Key(u"Copied");
  for (int i = 0; i < 20; ++i) Set(key, u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i)), REG_DWORD,
                                   Bytes({static_cast<BYTE>(i), 0, 0, 0}));
  CeRegistryClose();
  const std::string wal = root_.path() + "/registry.db-wal";
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);

  TempDeviceRoot copy;
  std::filesystem::copy_file(root_.path() + "/registry.db", copy.path() + "/registry.db");
  HKEY copied = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Copied", 0, 0, &copied), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(copied).size(), 20u);
  EXPECT_EQ(Read(copied, u"vt").bytes, Bytes({19, 0, 0, 0}));
  RegCloseKey(copied);
}

// In a child: reads the registry of a read-only root, tries two writes, and exits
// 0 when all went as they should (another code names the step that did not).
[[noreturn]] void ReadReadOnlyRootAndExit(const std::string& root) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(10);
  CeRegistryClose();
  CeSetDeviceRoot(root.c_str());
  std::string problem;
  if (!CeRegistryCheck(true, &problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::_Exit(11);
  }
  HKEY kept = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Kept", 0, 0, &kept) != ERROR_SUCCESS) std::_Exit(12);
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExW(kept, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      value != 7)
    std::_Exit(13);
  DWORD eight = 8;
  if (RegSetValueExW(kept, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&eight), 4) != ERROR_ACCESS_DENIED)
    std::_Exit(14);
  HKEY made = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, 0, nullptr, &made, nullptr) !=
      ERROR_ACCESS_DENIED)
    std::_Exit(15);
  std::_Exit(0);
}

// A device root that this process may not write is read as it is, and every write
// is refused with the access error, leaving the file as it was. (Run in a child
// that gives up root's rights when it has them, as root may write anything.)
TEST_F(DeviceRootTest, AReadOnlyDeviceRootIsReadAndRefusesWrites) {
  HKEY key = Key(u"Kept");
  Set(key, u"v", REG_DWORD, Bytes({7, 0, 0, 0}));
  CeRegistryClose();
  TempDeviceRoot readOnly;
  const std::string path = readOnly.path() + "/registry.db";
  std::filesystem::copy_file(root_.path() + "/registry.db", path);
  const std::string before = FileText(path);
  for (bool folderWritable : {false, true}) {
    SCOPED_TRACE(folderWritable ? "read-only file" : "read-only folder");
    chmod(path.c_str(), 0444);
    chmod(readOnly.path().c_str(), folderWritable ? 0777 : 0555);
    EXPECT_EXIT(ReadReadOnlyRootAndExit(readOnly.path()), ::testing::ExitedWithCode(0), "");
    chmod(readOnly.path().c_str(), 0755);
    chmod(path.c_str(), 0644);
    EXPECT_EQ(FileText(path), before);
  }
}

}  // namespace
