// LoadLibraryW and FreeLibrary: the entry point's attach on the first load and
// detach on the last free, references counted in between, a refused attach, and
// the files that are no module.
#include "modules/module_test_support.h"

#include <unistd.h>

namespace {

using LoadTest = ModuleTest;

TEST_F(LoadTest, TheFirstLoadAttachesAndTheEntryPointMayAskAboutItsOwnModule) {
  HMODULE module = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(module, nullptr) << CeLastLoadFailure();
  auto events = ProbeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].reason, DWORD(DLL_PROCESS_ATTACH));
  EXPECT_EQ(events[0].module, module);
  EXPECT_EQ(events[0].threadId, GetCurrentThreadId());
  // Answered inside the attach, so the table is not locked while the entry point runs.
  EXPECT_EQ(events[0].path, u"\\Windows\\fixture.dll");
  EXPECT_EQ(events[0].byName, module);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LoadTest, LoadsOfALoadedModuleAreCountedAndOnlyTheLastFreeDetaches) {
  const char16_t* names[] = {u"fixture.dll", u"\\Windows\\fixture.dll", u"FIXTURE", u"\\windows\\Sub\\..\\Fixture.DLL"};
  std::vector<HMODULE> handles;
  for (const char16_t* name : names) {
    handles.push_back(LoadLibraryW(name));
    ASSERT_NE(handles.back(), nullptr) << Narrow(name);
    EXPECT_EQ(handles.back(), handles.front()) << Narrow(name);
  }
  HMODULE module = handles.front();
  EXPECT_EQ(Reasons(module), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  for (size_t i = 1; i < handles.size(); ++i) {
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(Reasons(module), std::vector<DWORD>{DLL_PROCESS_ATTACH}) << "after free " << i;
    EXPECT_EQ(GetModuleHandleW(u"fixture.dll"), module);
  }
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(Reasons(module), (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));

  // The handle is stale now, for every call that takes it.
  SetLastError(kSentinel);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  WCHAR buffer[MAX_PATH];
  SetLastError(kSentinel);
  EXPECT_EQ(GetModuleFileNameW(module, buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(GetProcAddressW(module, MAKEINTRESOURCEW(240)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(GetModuleHandleW(u"fixture.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST_F(LoadTest, AnAttachThatAnswersFalseFailsTheLoadAndDetachesAtOnce) {
  ProbeSetAttachAnswer(FALSE);
  SetLastError(kSentinel);
  EXPECT_EQ(LoadLibraryW(u"fixture.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  auto events = ProbeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].reason, DWORD(DLL_PROCESS_ATTACH));
  EXPECT_EQ(events[1].reason, DWORD(DLL_PROCESS_DETACH));
  EXPECT_EQ(events[0].module, events[1].module);
  EXPECT_EQ(GetModuleHandleW(u"fixture.dll"), nullptr);
  SetLastError(kSentinel);
  EXPECT_FALSE(FreeLibrary(events[0].module));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // Nothing of the failed load stays behind: the next load attaches afresh.
  ProbeReset();
  HMODULE module = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Reasons(module), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  FreeLibrary(module);
}

struct BadModuleCase {
  const char* what;
  const char16_t* path;
  DWORD error;
};

TEST_F(LoadTest, FilesThatAreNoModuleAreRefused) {
  device_.WriteFile("Windows/text.dll", "plain text, not a shared object");
  Install("nodefinition.dll", "Windows/nodefinition.dll");
  Install("malformed.dll", "Windows/malformed.dll");
  Install("borrower.dll", "Windows/borrower.dll");
  std::filesystem::create_directories(device_.HostPath("Windows/folder.dll"));
  const std::u16string tooLong = u"\\Windows\\" + std::u16string(MAX_PATH, u'a') + u".dll";
  const BadModuleCase cases[] = {
      {"a missing file", u"\\Windows\\absent.dll", ERROR_MOD_NOT_FOUND},
      {"a missing folder", u"\\Absent\\fixture.dll", ERROR_MOD_NOT_FOUND},
      {"a bare name not in \\Windows\\", u"elsewhere.dll", ERROR_MOD_NOT_FOUND},
      {"a text file", u"text.dll", ERROR_BAD_EXE_FORMAT},
      {"a shared object without a module definition", u"nodefinition.dll", ERROR_BAD_EXE_FORMAT},
      {"a definition that announces exports it lacks", u"malformed.dll", ERROR_BAD_EXE_FORMAT},
      {"a definition that belongs to a library it depends on", u"borrower.dll", ERROR_BAD_EXE_FORMAT},
      {"a folder", u"folder.dll", ERROR_ACCESS_DENIED},
      {"a path that is too long", tooLong.c_str(), ERROR_FILENAME_EXCED_RANGE},
      {"a name that climbs out of the root", u"\\..\\fixture.dll", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(LoadLibraryW(c.path), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    if (c.error == ERROR_BAD_EXE_FORMAT) {
      EXPECT_FALSE(CeLastLoadFailure().empty()) << c.what;
    }
  }
  EXPECT_TRUE(ProbeEvents().empty());
  SetLastError(kSentinel);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(LoadTest, TwoFilesAreTwoModulesButTwoNamesOfOneFileAreOne) {
  Install("fixture.dll", "Windows/Skins/other.dll");
  ASSERT_EQ(link(device_.HostPath("Windows/fixture.dll").c_str(), device_.HostPath("Windows/alias.dll").c_str()), 0);

  HMODULE first = LoadLibraryW(u"fixture.dll");
  HMODULE second = LoadLibraryW(u"\\Windows\\Skins\\other.dll");
  HMODULE alias = LoadLibraryW(u"alias.dll");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(alias, first);
  EXPECT_EQ(Reasons(first), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  EXPECT_EQ(Reasons(second), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  EXPECT_EQ(FileName(second), u"\\Windows\\Skins\\other.dll");
  EXPECT_EQ(FileName(alias), u"\\Windows\\fixture.dll");
  EXPECT_EQ(GetModuleHandleW(u"OTHER.DLL"), second);

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Reasons(second), (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
  EXPECT_TRUE(FreeLibrary(alias));
  EXPECT_EQ(Reasons(first), std::vector<DWORD>{DLL_PROCESS_ATTACH});  // the alias was a reference
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Reasons(first), (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
}

// A module's file name is the device's spelling of its path, whatever the case of
// the name it was loaded by.
TEST_F(LoadTest, TheFileNameIsSpelledAsOnTheDevice) {
  Install("fixture.dll", "Windows/Skins/Other.dll");
  HMODULE module = LoadLibraryW(u"\\WINDOWS\\skins\\OTHER.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileName(module), u"\\Windows\\Skins\\Other.dll");
  EXPECT_EQ(LoadLibraryW(u"\\Windows\\Skins\\Other.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
}

typedef INT_PTR (*AddFunction)(int, int);
typedef INT_PTR (*AnswerFunction)();
typedef INT_PTR (*TwiceFunction)(int);

// A FARPROC as the function it is, by way of the generic function pointer type.
template <typename F>
F As(FARPROC address) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

TEST_F(LoadTest, ExportsAreFoundByOrdinalAndByTheirExactName) {
  HMODULE module = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(module, nullptr);
  auto add = As<AddFunction>(GetProcAddressW(module, MAKEINTRESOURCEW(1)));
  auto answer = As<AnswerFunction>(GetProcAddressW(module, MAKEINTRESOURCEW(240)));
  auto twice = As<TwiceFunction>(GetProcAddressW(module, MAKEINTRESOURCEW(241)));
  ASSERT_NE(add, nullptr);
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(As<AddFunction>(GetProcAddressW(module, u"FixtureAdd")), add);
  EXPECT_EQ(As<AnswerFunction>(GetProcAddressW(module, u"FixtureAnswer")), answer);

  struct Missing {
    const char* what;
    LPCWSTR name;
  };
  const Missing missing[] = {
      {"an ordinal nobody exports", MAKEINTRESOURCEW(2)},
      {"ordinal 0", nullptr},
      {"a name in other letter case", u"fixtureadd"},
      {"the name of an export that has none", u"FixtureTwice"},
      {"an empty name", u""},
  };
  for (const auto& m : missing) {
    SetLastError(kSentinel);
    EXPECT_EQ(GetProcAddressW(module, m.name), nullptr) << m.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND)) << m.what;
  }
  // The program's own module exports nothing.
  SetLastError(kSentinel);
  EXPECT_EQ(GetProcAddressW(nullptr, MAKEINTRESOURCEW(240)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  FreeLibrary(module);
}

TEST_F(LoadTest, AHandleOfAnotherKindIsNoModule) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  HMODULE notModule = static_cast<HMODULE>(semaphore);
  SetLastError(kSentinel);
  EXPECT_FALSE(FreeLibrary(notModule));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_FALSE(DisableThreadLibraryCalls(notModule));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(GetProcAddressW(notModule, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(semaphore);

  // And a module is no handle for CloseHandle.
  HMODULE module = LoadLibraryW(u"fixture.dll");
  ASSERT_NE(module, nullptr);
  SetLastError(kSentinel);
  EXPECT_FALSE(CloseHandle(module));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetModuleHandleW(u"fixture.dll"), module);
  FreeLibrary(module);
}

}  // namespace
