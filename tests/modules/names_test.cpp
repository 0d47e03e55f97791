// Modules by name: GetModuleHandleW by file name or full device path, letter case
// aside; GetModuleFileNameW with its truncation rule; the program's own module; and
// code of the program registered as a module.
#include "modules/module_test_support.h"

#include <cemodule.h>

namespace {

class ModuleNamesTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    item_ = CeRegisterStaticModule(u"\\Windows\\zentick.dll");
    ASSERT_NE(item_, nullptr);
  }
  void TearDown() override {
    CeUnregisterStaticModule(item_);
    CeSetProgramPath(nullptr);
    ModuleTest::TearDown();
  }
  HMODULE item_ = nullptr;
};

struct LookupCase {
  const char16_t* name;
  bool found;
};

TEST_F(ModuleNamesTest, GetModuleHandleFindsAModuleByFileNameOrByFullPath) {
  const LookupCase cases[] = {
      {u"zentick.dll", true},
      {u"ZENTICK.DLL", true},
      {u"zentick", true},  // ".dll" is the default extension
      {u"\\Windows\\zentick.dll", true},
      {u"\\windows\\ZENTICK.dll", true},
      {u"\\Windows\\zentick", true},
      {u"\\Windows\\Skins\\..\\zentick.dll", true},
      {u"Windows\\zentick.dll", true},
      {u"zentick.", false},  // a trailing dot: a file "zentick" without extension
      {u"zentick.dl", false},
      {u"zentick.dll.bak", false},
      {u"\\Other\\zentick.dll", false},
      {u"\\zentick.dll", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    HMODULE found = GetModuleHandleW(c.name);
    EXPECT_EQ(found, c.found ? item_ : nullptr) << Narrow(c.name);
    EXPECT_EQ(GetLastError(), c.found ? kSentinel : DWORD(ERROR_MOD_NOT_FOUND)) << Narrow(c.name);
  }
}

struct TruncationCase {
  DWORD size;
  DWORD result;
  const char16_t* text;
  DWORD error;
};

TEST_F(ModuleNamesTest, GetModuleFileNameCutsAPathThatDoesNotFitAndAlwaysTerminates) {
  // "\Windows\zentick.dll" has 20 characters.
  const TruncationCase cases[] = {
      {MAX_PATH, 20, u"\\Windows\\zentick.dll", kSentinel},
      {21, 20, u"\\Windows\\zentick.dll", kSentinel},
      {20, 20, u"\\Windows\\zentick.dl", ERROR_INSUFFICIENT_BUFFER},
      {5, 5, u"\\Win", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
      {0, 0, nullptr, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    std::vector<WCHAR> buffer(MAX_PATH + 2, 0xAAAA);
    SetLastError(kSentinel);
    EXPECT_EQ(GetModuleFileNameW(item_, buffer.data(), c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
    if (c.text != nullptr) {
      EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.size;
    }
    for (size_t i = c.size; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xAAAA) << "written past the size " << c.size << " at " << i;
    }
  }
  SetLastError(kSentinel);
  EXPECT_EQ(GetModuleFileNameW(item_, nullptr, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ModuleNamesTest, TheProgramIsAModuleOfItsOwnWithADefaultPathThatCanBeSet) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_NE(program, item_);
  EXPECT_EQ(FileName(nullptr), u"\\Windows\\modules_tests.exe");
  EXPECT_EQ(FileName(program), u"\\Windows\\modules_tests.exe");
  EXPECT_EQ(GetModuleHandleW(u"modules_tests.exe"), program);

  CeSetProgramPath(u"\\Windows\\todayhost.exe");
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
  EXPECT_EQ(FileName(nullptr), u"\\Windows\\todayhost.exe");
  EXPECT_EQ(GetModuleHandleW(u"TodayHost.exe"), program);
  EXPECT_EQ(GetModuleHandleW(u"modules_tests.exe"), nullptr);
  // A path the device cannot name is refused and changes nothing.
  SetLastError(kSentinel);
  CeSetProgramPath(u"\\Windows\\a|b.exe");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  EXPECT_EQ(FileName(nullptr), u"\\Windows\\todayhost.exe");

  CeSetProgramPath(nullptr);
  EXPECT_EQ(FileName(nullptr), u"\\Windows\\modules_tests.exe");
  // The program stays: freeing it unloads nothing.
  EXPECT_TRUE(FreeLibrary(program));
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
}

TEST_F(ModuleNamesTest, EachRegistrationCountsAndFreeLibraryLeavesRegisteredCode) {
  EXPECT_EQ(CeRegisterStaticModule(u"\\WINDOWS\\Zentick.dll"), item_);
  CeUnregisterStaticModule(item_);
  EXPECT_EQ(GetModuleHandleW(u"zentick.dll"), item_);  // one registration left
  EXPECT_TRUE(FreeLibrary(item_));
  EXPECT_EQ(GetModuleHandleW(u"zentick.dll"), item_);
  // LoadLibraryW of its path answers the registered code, with no file behind it.
  EXPECT_EQ(LoadLibraryW(u"zentick.dll"), item_);
  EXPECT_EQ(FileName(item_), u"\\Windows\\zentick.dll");

  HMODULE other = CeRegisterStaticModule(u"\\Windows\\Skins\\second.dll");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, item_);
  EXPECT_EQ(GetModuleHandleW(u"second.dll"), other);
  CeUnregisterStaticModule(other);
  SetLastError(kSentinel);
  EXPECT_EQ(GetModuleHandleW(u"second.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  SetLastError(kSentinel);
  CeUnregisterStaticModule(other);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(ModuleNamesTest, RegisteredCodeCannotTakeTheNameOfALoadedModule) {
  HMODULE loaded = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(loaded, nullptr);
  SetLastError(kSentinel);
  EXPECT_EQ(CeRegisterStaticModule(u"\\Windows\\FIXTURE.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  SetLastError(kSentinel);
  EXPECT_EQ(CeRegisterStaticModule(u"\\"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  SetLastError(kSentinel);
  CeUnregisterStaticModule(loaded);  // a loaded module is not registered code
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetModuleHandleW(u"fixture.dll"), loaded);
  FreeLibrary(loaded);
}

INT_PTR Seven() { return 7; }

TEST_F(ModuleNamesTest, RegisteredCodeMayBringExportsAndResources) {
  static const CE_EXPORT exports[] = {{240, "Seven", reinterpret_cast<FARPROC>(&Seven)}};
  static const char text[] = "dialog";
  static const CE_RESOURCE resources[] = {{RT_DIALOG, MAKEINTRESOURCEW(500), 0, text, 6}};
  static const CE_MODULE_DEFINITION definition = {nullptr, exports, 1, resources, 1};
  HMODULE module = CeRegisterStaticModuleWithDefinition(u"\\Windows\\withdef.dll", &definition);
  ASSERT_NE(module, nullptr);
  FARPROC seven = GetProcAddressW(module, MAKEINTRESOURCEW(240));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven(), 7);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(500), RT_DIALOG);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(SizeofResource(module, resource), 6u);
  CeUnregisterStaticModule(module);

  static const CE_MODULE_DEFINITION broken = {nullptr, nullptr, 1, nullptr, 0};
  SetLastError(kSentinel);
  EXPECT_EQ(CeRegisterStaticModuleWithDefinition(u"\\Windows\\broken.dll", &broken), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
}

}  // namespace
