// Shared set-up for the loader's tests: a fresh device, the item's state as
// LoadSettings leaves it before a load, and clock files written into \Windows\.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "clockfile/loader.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "render/surface.h"
#include "settings/settings.h"
#include "support/clock_file_writer.h"
#include "support/device_root.h"
#include "support/item_reset.h"

namespace loader_test {

// Values the load must leave alone where it does not write a field.
constexpr LONG kEarlierDetail = 77;
constexpr SHORT kEarlierWidth = 111;
constexpr SHORT kEarlierHeight = 222;
constexpr BYTE kEarlierLayerCount = 9;

// An error number no platform call reports, injected to see whose error is shown.
constexpr DWORD kInjectedError = 0x2A2A;

inline std::string Describe(DWORD code) { return ItemErrorColourName(code); }

// A layer of w x h pixels with the default pattern.
inline fixture::LayerContent Layer(int16_t kind, int32_t width = 2, int32_t height = 2) {
  fixture::LayerContent layer;
  layer.kind = kind;
  layer.width = width;
  layer.height = height;
  return layer;
}

inline fixture::ClockContent Clock(std::vector<fixture::LayerContent> layers, int16_t width = 4, int16_t height = 3) {
  fixture::ClockContent clock;
  clock.width = width;
  clock.height = height;
  clock.layers = std::move(layers);
  return clock;
}

inline fixture::Bytes Cut(const fixture::Bytes& bytes, size_t size) {
  return fixture::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CeClearFaults();
    ResetItemState();
    ResetLoadState();
    // As LoadSettings leaves things for the load, with values from an earlier load
    // in the fields a failed load must not touch.
    wcscpy(g_item.moduleFolder, u"\\Windows\\");
    wcscpy(g_item.settings.ClockFileName, u"clock");
    g_item.settings.ShowSecondHand = 1;
    g_item.error.detail = kEarlierDetail;
    g_item.clockWidth = kEarlierWidth;
    g_item.clockHeight = kEarlierHeight;
    g_item.layerCount = kEarlierLayerCount;
  }

  void TearDown() override {
    CeClearFaults();
    // Everything a load can leave, including a device context without its bitmap.
    for (ClockLayer& layer : g_item.layers) DestroySurface(&layer.image);
    DestroySurface(&g_item.baseBuffer);
    DestroySurface(&g_item.secondsBuffer);
    ResetItemState();
  }

  // Starts over within one test, for tables of cases that share a test.
  void Fresh() {
    TearDown();
    SetUp();
  }

  // Writes \Windows\<name>.clv.
  void WriteClock(const fixture::Bytes& bytes, const std::string& name = "clock") {
    device_.WriteFile("Windows/" + name + ".clv", bytes);
  }
  void Load(const fixture::Bytes& bytes) {
    WriteClock(bytes);
    LoadClockFile();
  }
  void Load(const fixture::ClockContent& clock) { Load(fixture::BuildClockFile(clock).bytes); }

  // The file may be opened exclusively: the loader has closed it.
  bool FileIsFree(const std::u16string& path = u"\\Windows\\clock.clv") {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  static bool IsZero(const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (size_t i = 0; i < size; ++i)
      if (bytes[i] != 0) return false;
    return true;
  }
  static bool SurfaceIsEmpty(const DibSurface& surface) { return IsZero(&surface, sizeof(surface)); }
  static bool LayersAreEmpty(int from = 0) {
    for (int i = from; i < kMaxLayers; ++i)
      if (!IsZero(&g_item.layers[i], sizeof(ClockLayer))) return false;
    return true;
  }
  // The image holds exactly these pixels, in the order they were stored.
  static ::testing::AssertionResult ImageHolds(const DibSurface& image, const fixture::Bytes& pixels) {
    if (image.pixels == nullptr || image.bitmap == nullptr || image.dc == nullptr)
      return ::testing::AssertionFailure() << "the image was not created";
    size_t size = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (size != pixels.size())
      return ::testing::AssertionFailure() << "image of " << size << " bytes, expected " << pixels.size();
    for (size_t i = 0; i < size; ++i)
      if (image.pixels[i] != pixels[i])
        return ::testing::AssertionFailure() << "byte " << i << " is " << int(image.pixels[i]) << ", expected "
                                             << int(pixels[i]);
    return ::testing::AssertionSuccess();
  }

  void ExpectError(DWORD code, LONG detail) {
    EXPECT_EQ(Describe(g_item.error.code), Describe(code));
    EXPECT_EQ(g_item.error.code, code);
    EXPECT_EQ(g_item.error.detail, detail);
  }

  TempDeviceRoot device_;
};

}  // namespace loader_test
