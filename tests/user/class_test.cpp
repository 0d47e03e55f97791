// Window classes: registration per instance, the errors of registering twice,
// unregistering with windows, unknown classes, atoms, and system classes.
#include "../../platform/src/user/system_classes.h"
#include "user/user_test_util.h"

namespace usertest {
namespace {

class ClassTest : public UserTest {
 protected:
  void TearDown() override {
    UserTest::TearDown();
    for (const auto& [name, instance] : registered_) UnregisterClassW(name.c_str(), instance);
  }
  ATOM Register(const std::u16string& name, HINSTANCE instance, UINT style = 0) {
    WNDCLASSW description{};
    description.style = style;
    description.lpfnWndProc = Recorder::Procedure;
    description.hInstance = instance;
    description.lpszClassName = name.c_str();
    ATOM atom = RegisterClassW(&description);
    if (atom != 0) registered_.emplace_back(name, instance);
    return atom;
  }
  std::vector<std::pair<std::u16string, HINSTANCE>> registered_;
};

const HINSTANCE kInstanceA = reinterpret_cast<HINSTANCE>(0x1000);
const HINSTANCE kInstanceB = reinterpret_cast<HINSTANCE>(0x2000);

TEST_F(ClassTest, ANameIsRegisteredOncePerInstanceWithoutRegardToCase) {
  ATOM first = Register(u"ClassRule", kInstanceA);
  ASSERT_NE(first, 0);
  SetLastError(kSentinelError);
  EXPECT_EQ(Register(u"CLASSRULE", kInstanceA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // Another instance has a class of its own by the same name, with the same atom.
  EXPECT_EQ(Register(u"classrule", kInstanceB), first);
}

TEST_F(ClassTest, BadDescriptionsAreRefusedWithInvalidParameter) {
  std::u16string tooLong(256, u'x');
  struct Case {
    const char* what;
    std::function<void(WNDCLASSW*)> spoil;
  } cases[] = {
      {"no name", [](WNDCLASSW* d) { d->lpszClassName = nullptr; }},
      {"empty name", [](WNDCLASSW* d) { d->lpszClassName = u""; }},
      {"name of 256 characters", [&](WNDCLASSW* d) { d->lpszClassName = tooLong.c_str(); }},
      {"an atom for a name", [](WNDCLASSW* d) { d->lpszClassName = MAKEINTATOM(0xC123); }},
      {"no procedure", [](WNDCLASSW* d) { d->lpfnWndProc = nullptr; }},
      {"negative class extra bytes", [](WNDCLASSW* d) { d->cbClsExtra = -1; }},
      {"negative window extra bytes", [](WNDCLASSW* d) { d->cbWndExtra = -4; }},
      {"huge window extra bytes", [](WNDCLASSW* d) { d->cbWndExtra = 1 << 20; }},
  };
  for (const Case& c : cases) {
    WNDCLASSW description{};
    description.lpfnWndProc = Recorder::Procedure;
    description.lpszClassName = u"SpoiltClass";
    c.spoil(&description);
    SetLastError(kSentinelError);
    EXPECT_EQ(RegisterClassW(&description), 0) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  SetLastError(kSentinelError);
  EXPECT_EQ(RegisterClassW(nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ClassTest, AClassWithWindowsCannotBeUnregistered) {
  ASSERT_NE(Register(u"Busy", nullptr), 0);
  HWND window = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, u"Busy");
  SetLastError(kSentinelError);
  EXPECT_FALSE(UnregisterClassW(u"Busy", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"busy", nullptr));
  registered_.clear();
  SetLastError(kSentinelError);
  EXPECT_FALSE(UnregisterClassW(u"Busy", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(ClassTest, UnregisteringNeedsTheInstanceItWasRegisteredWith) {
  ASSERT_NE(Register(u"Owned", kInstanceA), 0);
  SetLastError(kSentinelError);
  EXPECT_FALSE(UnregisterClassW(u"Owned", kInstanceB));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  SetLastError(kSentinelError);
  EXPECT_FALSE(UnregisterClassW(nullptr, kInstanceA));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(ClassTest, AnUnknownClassFailsCreationWithClassDoesNotExist) {
  ASSERT_NE(Register(u"Local", kInstanceA), 0);
  struct Case {
    const char* what;
    const WCHAR* name;
    HINSTANCE instance;
  } cases[] = {
      {"never registered", u"NoSuchClass", nullptr},
      {"another instance's class", u"Local", kInstanceB},
      {"no class name", nullptr, nullptr},
      {"an atom no class has", MAKEINTATOM(0xBEEF), nullptr},
  };
  for (const Case& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateWindowExW(0, c.name, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, c.instance, nullptr), nullptr)
        << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST)) << c.what;
  }
}

TEST_F(ClassTest, ClassesAreFoundByAtomAndGlobalClassesByEveryInstance) {
  ATOM atom = Register(u"ByAtom", kInstanceA);
  ASSERT_NE(atom, 0);
  HWND window = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, kInstanceA, nullptr);
  ASSERT_NE(window, nullptr);
  made_.push_back(window);
  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(window, name, 32), 6);
  EXPECT_EQ(std::u16string(name), u"ByAtom");

  ASSERT_NE(Register(u"Shared", kInstanceA, CS_GLOBALCLASS), 0);
  HWND other = CreateWindowExW(0, u"SHARED", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, kInstanceB, nullptr);
  EXPECT_NE(other, nullptr);
  if (other != nullptr) made_.push_back(other);
}

TEST_F(ClassTest, GetClassInfoDescribesTheClassThatCreationWouldUse) {
  WNDCLASSW description{};
  description.style = CS_HREDRAW;
  description.lpfnWndProc = Recorder::Procedure;
  description.cbWndExtra = 12;
  description.hInstance = kInstanceA;
  description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  description.lpszClassName = u"Described";
  ASSERT_NE(RegisterClassW(&description), 0);
  registered_.emplace_back(u"Described", kInstanceA);

  WNDCLASSW info;
  memset(&info, 0xAB, sizeof(info));
  ASSERT_TRUE(GetClassInfoW(kInstanceA, u"described", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW));
  EXPECT_EQ(info.lpfnWndProc, &Recorder::Procedure);
  EXPECT_EQ(info.cbWndExtra, 12);
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.hInstance, kInstanceA);
  EXPECT_EQ(info.hbrBackground, description.hbrBackground);
  EXPECT_EQ(info.lpszMenuName, nullptr);
  EXPECT_EQ(std::u16string(info.lpszClassName), u"Described");

  SetLastError(kSentinelError);
  EXPECT_FALSE(GetClassInfoW(kInstanceB, u"Described", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(ClassTest, SystemClassesServeEveryInstanceAndStayRegistered) {
  WNDCLASSW description{};
  description.lpfnWndProc = Recorder::Procedure;
  description.lpszClassName = u"UserTestSystemClass";
  ASSERT_NE(ce::user::RegisterSystemClass(&description), 0);
  SetLastError(kSentinelError);
  EXPECT_EQ(ce::user::RegisterSystemClass(&description), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  HWND window = CreateWindowExW(0, u"usertestsystemclass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, kInstanceB,
                                nullptr);
  ASSERT_NE(window, nullptr);
  DestroyWindow(window);
  SetLastError(kSentinelError);
  EXPECT_FALSE(UnregisterClassW(u"UserTestSystemClass", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  // An instance's own class of that name comes first.
  ASSERT_NE(Register(u"UserTestSystemClass", kInstanceA), 0);
  WNDCLASSW info;
  ASSERT_TRUE(GetClassInfoW(kInstanceA, u"UserTestSystemClass", &info));
  EXPECT_EQ(info.hInstance, kInstanceA);
  ASSERT_TRUE(GetClassInfoW(kInstanceB, u"UserTestSystemClass", &info));
  EXPECT_EQ(info.hInstance, nullptr);
}

}  // namespace
}  // namespace usertest
