// The Today host over a long session: hundreds of screen turns and item reloads
// through the host's own code, with the screen copied each round as the live
// window copies it, must leave the graphics objects, the local memory and the
// process's resident memory where they were once the session had settled.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/device_root.h"
#include "today/message_pump.h"
#include "today/today_device.h"
#include "today/today_screen.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Under the sanitizers every round costs many times more; a fifth of the rounds
// still turns the screen and reloads the item a hundred times. Their allocators
// keep freed memory aside on purpose, so the resident size says nothing there.
constexpr int kRounds = kSanitized ? 100 : 500;
constexpr int kSettleRounds = kRounds / 10;
// Room for the allocator's own bookkeeping; a screen copy made every round (what
// the live window once did) or a leaked layer buffer grows far past it.
constexpr long kResidentSlackBytes = 8L << 20;

long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

struct Footprint {
  CeGdiStats gdi;
  CeLocalMemoryStats local;
  long resident = 0;
};

Footprint Measure() { return Footprint{CeGdiStatistics(), CeLocalMemoryStatistics(), ResidentBytes()}; }

TEST(HostSoak, TurnsAndReloadsLeaveMemoryFlat) {
  TempDeviceRoot device;
  for (const char* file : {"zentick.dll", "Meridian.clv"})
    fs::copy_file(fs::path(ZENTICK_BINARY_DIR "/device/Windows") / file, device.HostPath(std::string("Windows/") + file));
  const std::string wallpaper = device.HostPath("blue.png");
  ASSERT_EQ(todaytest::WriteBlueWallpaper(wallpaper), "");
  todaytest::WriteClockItem(u"\\Windows\\zentick.dll", u"Meridian", 0, 1);

  SYSTEMTIME start = {2026, 12, 5, 18, 10, 8, 37, 0};
  ASSERT_TRUE(CeClockUseManual(&start, 0));
  CeSetScreenSize(240, 320);
  {
    // Keeps the manual clock moving, so that the item's tick thread renders and a
    // closing item window finds its tick thread out of its sleep.
    ManualClockDriver clock;
    TodayScreen screen;
    std::string error;
    ASSERT_TRUE(screen.Create(wallpaper, &error)) << error;
    screen.LoadItems();
    PumpUntilIdle();
    ASSERT_EQ(screen.items().size(), 1u);
    ASSERT_EQ(screen.items()[0].problem, "");

    CeScreenImage shown;
    Footprint settled;
    uint64_t lastShown = 0;
    int framesShown = 0;
    for (int round = 0; round < kRounds; ++round) {
      if (round == kSettleRounds) settled = Measure();
      CeSetScreenLandscape(!CeScreenIsLandscape());
      screen.ScreenChanged();
      screen.ReinitializeAll();
      PumpUntilIdle();
      if (CeScreenChangeCount() != lastShown) {
        lastShown = CeCaptureScreenInto(&shown);
        ++framesShown;
      }
    }
    // Back where the settled measure was taken: the same orientation.
    if ((kRounds - kSettleRounds) % 2 != 0) {
      CeSetScreenLandscape(!CeScreenIsLandscape());
      screen.ScreenChanged();
      PumpUntilIdle();
    }
    const Footprint end = Measure();
    EXPECT_EQ(framesShown, kRounds);  // every round changed the screen
    ASSERT_EQ(screen.items()[0].problem, "");
    EXPECT_NE(screen.items()[0].window, nullptr);

    EXPECT_EQ(end.gdi.dcs, settled.gdi.dcs);
    EXPECT_EQ(end.gdi.bitmaps, settled.gdi.bitmaps);
    EXPECT_EQ(end.gdi.brushes, settled.gdi.brushes);
    EXPECT_EQ(end.gdi.fonts, settled.gdi.fonts);
    EXPECT_EQ(end.gdi.pens, settled.gdi.pens);
    EXPECT_EQ(end.gdi.refusedDeleteDC, settled.gdi.refusedDeleteDC);
    EXPECT_EQ(end.gdi.refusedDeleteObject, settled.gdi.refusedDeleteObject);
    EXPECT_EQ(end.local.blocks, settled.local.blocks);
    EXPECT_EQ(end.local.bytes, settled.local.bytes);
    if (!kSanitized) {
      ASSERT_GT(settled.resident, 0);
      EXPECT_LE(end.resident - settled.resident, kResidentSlackBytes)
          << "resident " << settled.resident << " -> " << end.resident << " bytes";
    }
    screen.UnloadItems();
  }
  CeClockUseReal();
}

}  // namespace
