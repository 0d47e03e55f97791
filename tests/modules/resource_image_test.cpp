// Resources that a module carries as a resource compiler's .res image: each record
// becomes a resource with its type, name, language and bytes; an image that breaks
// the format anywhere fails the load, and so does an image beside a table.
#include <cemodule.h>

#include "modules/module_test_support.h"

namespace {

class ResourceImageTest : public ModuleTest {
 protected:
  HMODULE LoadImageModule(int damage) {
    std::string name = "resimage" + std::to_string(damage) + ".dll";
    Install(name, "Windows/" + name);
    std::u16string wide(name.begin(), name.end());
    return LoadLibraryW(wide.c_str());
  }
  static std::string Bytes(HMODULE module, HRSRC resource) {
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    if (data == nullptr) return std::string();
    return std::string(data, SizeofResource(module, resource));
  }
};

TEST_F(ResourceImageTest, EveryRecordAfterTheEmptyOneIsAResource) {
  HMODULE module = LoadImageModule(0);
  ASSERT_NE(module, nullptr) << CeLastLoadFailure();

  HRSRC dialog = FindResourceW(module, MAKEINTRESOURCEW(500), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Bytes(module, dialog), std::string("\xC4\x00\x50\x00\x01\x02", 6));
  // Dialog templates are read as DWORD-aligned structures.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(LockResource(LoadResource(module, dialog))) % 4, 0u);

  HRSRC named = FindResourceW(module, u"text", u"raw");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(Bytes(module, named), "abc");

  SetLastError(0);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(500), MAKEINTRESOURCEW(6)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(501), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ResourceImageTest, ADamagedImageFailsTheLoad) {
  const struct {
    int damage;
    const char* what;
  } cases[] = {
      {1, "a record whose data runs past the image"},
      {2, "a header size that is no multiple of four"},
      {3, "a name with no terminating 0 inside its header"},
      {4, "an image that ends inside a header"},
      {5, "an image beside a resource table of the definition"},
      {6, "a header longer than its type, name and fixed fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    HMODULE module = LoadImageModule(c.damage);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_NE(CeLastLoadFailure().find(CE_RESOURCE_IMAGE_SYMBOL), std::string::npos) << CeLastLoadFailure();
    if (module != nullptr) FreeLibrary(module);
  }
}

}  // namespace
