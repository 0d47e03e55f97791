// The item from InitializeCustomItem to its window's end: the load road, its
// failures, the back buffer, and the release of an earlier load.
#include "item_host.h"

namespace itemtest {
namespace {

using LifecycleTest = ItemHostTest;

TEST_F(LifecycleTest, ADisabledItemGetsNoWindowAndKeepsAnEarlierLoad) {
  WriteClock("Solid", SolidClock(100, 60, 0, 0, 255));
  WriteSettings(u"Solid", 0, 1);
  ASSERT_NE(Initialize(), nullptr);
  BYTE* loaded = g_item.baseBuffer.pixels;
  ASSERT_NE(loaded, nullptr);
  DestroyItem();
  EXPECT_EQ(Initialize(FALSE), nullptr);
  EXPECT_EQ(g_item.baseBuffer.pixels, loaded);  // nothing freed or loaded
}

TEST_F(LifecycleTest, AFailedLoadStillGivesTheWindowButNoBackBufferAndNoFrame) {
  struct Case {
    const char* what;
    fixture::Bytes file;
    DWORD code;
  } cases[] = {
      {"no such file", {}, kErrorSettingsOrOpen},
      {"wrong magic", {'X', 'C', 'L', 'K', 0xFE}, kErrorBadMagic},
      {"damaged layer", {}, kErrorReadFailure},
  };
  fixture::ClockContent damaged = SolidClock(10, 10, 1, 2, 3);
  damaged.layers[0].data = fixture::Bytes{0x78, 0x9C, 0xFF, 0xFF};
  cases[2].file = fixture::BuildClockFile(damaged).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetItemState();
    DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
    if (!c.file.empty()) device_.WriteFile("Windows/Broken.clv", c.file);
    WriteSettings(u"Broken", 0, 1);
    HWND window = Initialize();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_item.error.code, c.code);
    EXPECT_EQ(g_item.backBuffer.dc, nullptr);
    EXPECT_EQ(g_item.lastRenderTime.wYear, 0) << "no frame may be rendered";
    DestroyItem();
    DllMain(module_, DLL_PROCESS_DETACH, nullptr);
  }
}

TEST_F(LifecycleTest, TheBackBufferIsAsWideAsTheScreensLongerSide) {
  struct Case {
    int width, height;
    BOOL landscape;
    LONG expected;
  } cases[] = {{240, 320, FALSE, 320}, {240, 320, TRUE, 320}, {480, 640, FALSE, 640}, {480, 640, TRUE, 640}};
  WriteClock("Solid", SolidClock(100, 60, 0, 0, 255));
  WriteSettings(u"Solid", 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.landscape ? " landscape" : ""));
    CeSetScreenSize(c.width, c.height);
    CeSetScreenLandscape(c.landscape);
    ASSERT_NE(Initialize(), nullptr);
    BITMAP bitmap = {};
    ASSERT_NE(GetObjectW(g_item.backBuffer.bitmap, sizeof(bitmap), &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, c.expected);
    EXPECT_EQ(bitmap.bmHeight, 60);
    EXPECT_EQ(bitmap.bmBitsPixel, 16);
    DestroyItem();
  }
}

TEST_F(LifecycleTest, TheFirstFrameIsRenderedAtTheEndOfTheLoad) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 1);
  ASSERT_NE(Initialize(), nullptr);
  EXPECT_EQ(g_item.error.code, 0u);
  EXPECT_EQ(g_item.secondsStart, 3);
  EXPECT_NE(g_item.secondsBuffer.pixels, nullptr);
  EXPECT_EQ(g_item.lastRenderTime.wMinute, 45);
  EXPECT_EQ(g_item.lastRenderTime.wSecond, 30);
  EXPECT_EQ(g_item.composeDirty.load(), 1);
  EXPECT_NE(Checksum(g_item.baseBuffer), 0u);
}

TEST_F(LifecycleTest, WithoutTheSecondHandSettingThereIsNoSecondsBuffer) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 0);
  ASSERT_NE(Initialize(), nullptr);
  EXPECT_EQ(g_item.secondsStart, 0);
  EXPECT_EQ(g_item.secondsBuffer.pixels, nullptr);
  EXPECT_EQ(g_item.secondsBuffer.dc, nullptr);
}

// A second InitializeCustomItem frees what the first load made, each object once:
// nothing is left over and no delete is refused for a stale handle.
TEST_F(LifecycleTest, ASecondInitializationFreesTheFirstLoadExactlyOnce) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 1);
  CeGdiStats before = CeGdiStatistics();
  CeResetGdiStatistics();
  ASSERT_NE(Initialize(), nullptr);
  CeGdiStats afterFirst = CeGdiStatistics();
  DestroyItem();
  ASSERT_NE(Initialize(), nullptr);
  CeGdiStats afterSecond = CeGdiStatistics();
  EXPECT_EQ(afterSecond.memoryDcs, afterFirst.memoryDcs);
  EXPECT_EQ(afterSecond.bitmaps, afterFirst.bitmaps);
  EXPECT_EQ(afterSecond.refusedDeleteDC + afterSecond.refusedDeleteObject, 0u);

  // The same when the second load then fails on the settings: everything goes.
  DestroyItem();
  DeleteSettingsKey();
  ASSERT_NE(Initialize(), nullptr);
  EXPECT_EQ(g_item.error.code, static_cast<DWORD>(kErrorSettingsOrOpen));
  CeGdiStats afterFailure = CeGdiStatistics();
  EXPECT_EQ(afterFailure.memoryDcs, before.memoryDcs);
  EXPECT_EQ(afterFailure.bitmaps, before.bitmaps);
  EXPECT_EQ(afterFailure.refusedDeleteDC + afterFailure.refusedDeleteObject, 0u);
}

TEST_F(LifecycleTest, TheModuleRegistersItsClassAndUnregistersItAtDetach) {
  WNDCLASSW info = {};
  EXPECT_TRUE(GetClassInfoW(module_, kItemClassName, &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.lpfnWndProc, &ItemWindowProc);
  DllMain(module_, DLL_PROCESS_DETACH, nullptr);
  EXPECT_FALSE(GetClassInfoW(module_, kItemClassName, &info));
  ASSERT_TRUE(DllMain(module_, DLL_PROCESS_ATTACH, nullptr));
}

}  // namespace
}  // namespace itemtest
