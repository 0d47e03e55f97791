// A module's resources: found by number, by "#number" or by name without regard to
// case, type first; their handles live as long as the module.
#include "modules/module_test_support.h"


namespace {

class ResourceTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    module_ = LoadLibraryW(u"fixture.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    ModuleTest::TearDown();
  }
  std::string Content(HRSRC resource) {
    HGLOBAL loaded = LoadResource(module_, resource);
    EXPECT_NE(loaded, nullptr);
    const char* data = static_cast<const char*>(LockResource(loaded));
    DWORD size = SizeofResource(module_, resource);
    return data == nullptr ? std::string() : std::string(data, size);
  }
  HMODULE module_ = nullptr;
};

struct ResourceCase {
  const char* what;
  LPCWSTR name;
  LPCWSTR type;
  bool found;
  std::string content;  // when found
  DWORD error;          // when not
};

TEST_F(ResourceTest, FindResourceMatchesTypeAndNameAsTheDeviceDoes) {
  // What the fixture carries.
  const std::string dialog("\xC4\x00\x50\x00\x01\x02\x03\x04\x05\x06", 10);
  const std::string notes = "notes of the fixture";
  const ResourceCase cases[] = {
      {"the options dialog", MAKEINTRESOURCEW(500), RT_DIALOG, true, dialog, 0},
      {"a number written as #500", u"#500", RT_DIALOG, true, dialog, 0},
      {"a type written as #5", MAKEINTRESOURCEW(500), u"#5", true, dialog, 0},
      {"names and types by name", u"Notes", u"Text", true, notes, 0},
      {"names without regard to case", u"NOTES", u"text", true, notes, 0},
      {"numbered type and name", MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(10), true, "\x07\x07\x07", 0},
      {"an empty resource", MAKEINTRESOURCEW(3), u"TEXT", true, "", 0},
      {"a dialog nobody has", MAKEINTRESOURCEW(501), RT_DIALOG, false, "", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a type nobody has", MAKEINTRESOURCEW(500), MAKEINTRESOURCEW(6), false, "", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"a name nobody has", u"Other", u"Text", false, "", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a name that is no number", u"#50x", RT_DIALOG, false, "", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a number as a name without #", u"500", RT_DIALOG, false, "", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    HRSRC resource = FindResourceW(module_, c.name, c.type);
    if (!c.found) {
      EXPECT_EQ(resource, nullptr) << c.what;
      EXPECT_EQ(GetLastError(), c.error) << c.what;
      continue;
    }
    ASSERT_NE(resource, nullptr) << c.what;
    EXPECT_EQ(GetLastError(), kSentinel) << c.what;
    EXPECT_EQ(Content(resource), c.content) << c.what;
  }
}

TEST_F(ResourceTest, ResourceHandlesAreStableAndCheckedForKindAndModule) {
  HRSRC resource = FindResourceW(module_, MAKEINTRESOURCEW(500), RT_DIALOG);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(FindResourceW(module_, u"#500", RT_DIALOG), resource);
  HGLOBAL loaded = LoadResource(module_, resource);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(LoadResource(module_, resource), loaded);

  SetLastError(kSentinel);
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(resource)), nullptr);  // an HRSRC is no HGLOBAL
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(loaded)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(LoadResource(nullptr, resource), nullptr);  // the program's module has no such resource
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(SizeofResource(nullptr, resource), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(resource)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // With the module gone, so are its resource handles.
  ASSERT_TRUE(FreeLibrary(module_));
  SetLastError(kSentinel);
  EXPECT_EQ(LoadResource(nullptr, resource), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(LockResource(loaded), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(500), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  module_ = nullptr;
}

TEST_F(ResourceTest, AModuleWithoutResourcesHasNoResourceData) {
  HMODULE code = CeRegisterStaticModule(u"\\Windows\\plain.dll");
  ASSERT_NE(code, nullptr);
  SetLastError(kSentinel);
  EXPECT_EQ(FindResourceW(code, MAKEINTRESOURCEW(500), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  CeUnregisterStaticModule(code);
  SetLastError(kSentinel);
  EXPECT_EQ(FindResourceW(module_, nullptr, RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
