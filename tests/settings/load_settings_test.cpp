// Reading the three settings: the resets every load starts from, the values as
// stored, and the red stages 0-3 with the registry's result.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/device_root.h"
#include "support/item_reset.h"

namespace {

constexpr DWORD kUntouched = 0x5A5A5A5A;

class LoadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetItemState();
    module_ = CeRegisterStaticModule(u"\\Windows\\zentick.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { CeUnregisterStaticModule(module_); }

  HKEY CreateKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  void SetRaw(const WCHAR* name, DWORD type, const void* data, DWORD size) {
    HKEY key = CreateKey();
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void SetName(const std::u16string& name) {
    SetRaw(kClockFileNameValue, REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * 2));
  }
  void SetNumber(const WCHAR* name, DWORD value) { SetRaw(name, REG_DWORD, &value, 4); }
  void StoreAll(const std::u16string& name, LONG position, DWORD seconds) {
    SetName(name);
    SetNumber(kClockXPositionValue, static_cast<DWORD>(position));
    SetNumber(kShowSecondHandValue, seconds);
  }
  void MarkFieldsUntouched() {
    g_item.settings.ClockXPosition = static_cast<LONG>(kUntouched);
    g_item.settings.ShowSecondHand = kUntouched;
  }
  std::u16string Name() const { return g_item.settings.ClockFileName; }

  TempDeviceRoot device_;
  HMODULE module_ = nullptr;
};

TEST_F(LoadSettingsTest, AllThreeValuesAreReadAndTheModuleFolderEndsInABackslash) {
  StoreAll(u"Classic", -10, 1);
  LoadSettings();
  EXPECT_EQ(g_item.error.code, 0u);
  EXPECT_EQ(Name(), u"Classic");
  EXPECT_EQ(g_item.settings.ClockXPosition, -10);
  EXPECT_EQ(g_item.settings.ShowSecondHand, 1u);
  EXPECT_EQ(std::u16string(g_item.moduleFolder), u"\\Windows\\");
  LoadSettings();  // worked out afresh each time, with the same result
  EXPECT_EQ(std::u16string(g_item.moduleFolder), u"\\Windows\\");
}

// Each red stage: which value fails, the detail, the registry's result, and which
// fields keep what they held before the call.
TEST_F(LoadSettingsTest, MissingKeyIsStageZeroAndLeavesTheNumbersAlone) {
  MarkFieldsUntouched();
  wcscpy(g_item.settings.ClockFileName, u"Earlier");
  LoadSettings();
  EXPECT_EQ(g_item.error.code, static_cast<DWORD>(kErrorSettingsOrOpen));
  EXPECT_EQ(g_item.error.detail, 0);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Name(), u"");  // cleared before the key was opened
  EXPECT_EQ(g_item.settings.ClockXPosition, static_cast<LONG>(kUntouched));
  EXPECT_EQ(g_item.settings.ShowSecondHand, kUntouched);
}

TEST_F(LoadSettingsTest, MissingNameIsStageOneAndTheNumbersAreNotRead) {
  SetNumber(kClockXPositionValue, 8);
  SetNumber(kShowSecondHandValue, 1);
  MarkFieldsUntouched();
  LoadSettings();
  EXPECT_EQ(g_item.error.code, static_cast<DWORD>(kErrorSettingsOrOpen));
  EXPECT_EQ(g_item.error.detail, 1);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(g_item.settings.ClockXPosition, static_cast<LONG>(kUntouched));
  EXPECT_EQ(g_item.settings.ShowSecondHand, kUntouched);
}

TEST_F(LoadSettingsTest, MissingPositionIsStageTwoWithTheNewNameKept) {
  SetName(u"Night");
  SetNumber(kShowSecondHandValue, 1);
  MarkFieldsUntouched();
  LoadSettings();
  EXPECT_EQ(g_item.error.detail, 2);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Name(), u"Night");
  EXPECT_EQ(g_item.settings.ShowSecondHand, kUntouched);
}

TEST_F(LoadSettingsTest, MissingSecondHandIsStageThree) {
  SetName(u"Night");
  SetNumber(kClockXPositionValue, 8);
  MarkFieldsUntouched();
  LoadSettings();
  EXPECT_EQ(g_item.error.detail, 3);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(g_item.settings.ClockXPosition, 8);
  EXPECT_EQ(g_item.settings.ShowSecondHand, kUntouched);
}

TEST_F(LoadSettingsTest, NamesUpTo259CharactersLoadAndLongerOnesFailAtStageOne) {
  struct Case {
    size_t length;
    bool terminated;
    bool loads;
  } cases[] = {{259, true, true}, {260, true, false}, {300, true, false}, {260, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << (c.terminated ? " terminated" : " unterminated"));
    std::u16string name(c.length, u'n');
    SetRaw(kClockFileNameValue, REG_SZ, name.c_str(),
           static_cast<DWORD>((name.size() + (c.terminated ? 1 : 0)) * 2));
    SetNumber(kClockXPositionValue, 0);
    SetNumber(kShowSecondHandValue, 1);
    LoadSettings();
    if (c.loads) {
      EXPECT_EQ(g_item.error.code, 0u);
      EXPECT_EQ(Name(), name);
    } else {
      EXPECT_EQ(g_item.error.code, static_cast<DWORD>(kErrorSettingsOrOpen));
      EXPECT_EQ(g_item.error.detail, 1);
      EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_MORE_DATA));
      // Whatever went wrong, the name stays terminated within its buffer.
      EXPECT_EQ(g_item.settings.ClockFileName[MAX_PATH - 1], 0);
    }
  }
}

TEST_F(LoadSettingsTest, AShortPositionOverwritesItsOwnBytesAndPassesItsSizeOn) {
  SetName(u"Classic");
  const BYTE twoBytes[2] = {0x34, 0x12};
  SetRaw(kClockXPositionValue, REG_DWORD, twoBytes, 2);
  SetNumber(kShowSecondHandValue, 1);
  g_item.settings.ClockXPosition = static_cast<LONG>(0xAABBCCDD);
  g_item.settings.ShowSecondHand = kUntouched;
  LoadSettings();
  EXPECT_EQ(static_cast<DWORD>(g_item.settings.ClockXPosition), 0xAABB1234u);
  // The second read is offered the 2 bytes the first one reported: a 4-byte value does not fit.
  EXPECT_EQ(g_item.error.detail, 3);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(g_item.settings.ShowSecondHand, kUntouched);
}

TEST_F(LoadSettingsTest, ValuesAreTakenAsStoredWhateverTheirType) {
  StoreAll(u"Classic", 0, 2);
  const LONG position = -5;
  SetRaw(kClockXPositionValue, REG_BINARY, &position, 4);
  LoadSettings();
  EXPECT_EQ(g_item.error.code, 0u);
  EXPECT_EQ(g_item.settings.ClockXPosition, -5);
  EXPECT_EQ(g_item.settings.ShowSecondHand, 2u);  // any non-zero value means shown
}

TEST_F(LoadSettingsTest, EveryLoadStartsFromTheResetState) {
  StoreAll(u"Classic", 0, 1);
  BYTE pixels[4];
  g_item.error = {kErrorReadFailure, 4, 38};
  g_item.secondsStart = 3;
  g_item.baseBuffer = DibSurface{reinterpret_cast<HDC>(0x10), reinterpret_cast<HBITMAP>(0x20), 1, 1, pixels};
  g_item.secondsBuffer = g_item.baseBuffer;
  g_item.layerCount = 5;
  g_item.layers[29].kind = SecondHand;
  g_item.layers[0].image = g_item.baseBuffer;
  LoadSettings();
  EXPECT_EQ(g_item.error.code, 0u);
  EXPECT_EQ(g_item.error.detail, 4);  // meaningful only with a code, so left alone
  EXPECT_EQ(g_item.error.systemError, 38u);
  EXPECT_EQ(g_item.secondsStart, 0);
  EXPECT_EQ(g_item.baseBuffer.pixels, nullptr);
  EXPECT_EQ(g_item.baseBuffer.dc, nullptr);
  EXPECT_EQ(g_item.layers[29].kind, 0);
  EXPECT_EQ(g_item.layers[0].image.pixels, nullptr);
  // Not part of the reset: the release before the load deals with them.
  EXPECT_EQ(g_item.layerCount, 5);
  EXPECT_EQ(g_item.secondsBuffer.pixels, pixels);
}

TEST_F(LoadSettingsTest, AModuleUnderAnotherNameIsFoundThroughItsInstance) {
  HMODULE renamed = CeRegisterStaticModule(u"\\Program Files\\Clocks\\clock-item.dll");
  CeUnregisterStaticModule(module_);
  module_ = renamed;
  g_item.moduleInstance = renamed;
  StoreAll(u"Classic", 0, 1);
  LoadSettings();
  EXPECT_EQ(g_item.error.code, 0u);
  EXPECT_EQ(std::u16string(g_item.moduleFolder), u"\\Program Files\\Clocks\\");
}

}  // namespace
