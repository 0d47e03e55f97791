// A module is loaded only from inside the device root: a link to a module outside
// it, or a folder link that leads out, is refused before anything is run, while a
// link that stays inside loads the module it names.
#include "modules/module_test_support.h"

#include <unistd.h>

namespace {

class ModuleSandboxTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    outside_ = device_.path() + ".outside";
    std::filesystem::create_directories(outside_ + "/Skins");
    std::filesystem::copy_file(std::string(FIXTURE_DIR) + "/fixture.dll", outside_ + "/Skins/outer.dll");
  }
  void TearDown() override {
    std::filesystem::remove_all(outside_);
    ModuleTest::TearDown();
  }
  void Link(const std::string& target, const std::string& relative) {
    ASSERT_EQ(symlink(target.c_str(), device_.HostPath(relative).c_str()), 0) << relative;
  }
  std::string outside_;
};

TEST_F(ModuleSandboxTest, ALinkOutOfTheRootIsRefusedAndNothingIsRun) {
  Link(outside_ + "/Skins/outer.dll", "Windows/linked.dll");
  Link(outside_ + "/Skins", "Windows/Skins");
  Link("../../" + std::filesystem::path(outside_).filename().string() + "/Skins/outer.dll", "Windows/relative.dll");
  const char16_t* refused[] = {u"linked.dll", u"\\Windows\\linked.dll", u"\\WINDOWS\\Skins\\outer.dll",
                               u"\\Windows\\relative.dll"};
  for (const char16_t* path : refused) {
    SetLastError(kSentinel);
    EXPECT_EQ(LoadLibraryW(path), nullptr) << Narrow(path);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << Narrow(path);
    EXPECT_EQ(GetModuleHandleW(path), nullptr) << Narrow(path);
  }
  EXPECT_TRUE(ProbeEvents().empty());
}

TEST_F(ModuleSandboxTest, ALinkThatStaysInsideLoadsTheModuleItNames) {
  Link(device_.HostPath("Windows/fixture.dll"), "Windows/inside.dll");
  HMODULE module = LoadLibraryW(u"inside.dll");
  ASSERT_NE(module, nullptr) << CeLastLoadFailure();
  EXPECT_EQ(Reasons(module), std::vector<DWORD>{DLL_PROCESS_ATTACH});
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
