// The shortcuts of the source-over rule and of premultiplication give exactly the
// bytes of the general arithmetic, over every value the shortcuts handle.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/pixel_paths.h"
#include "render/surface.h"

namespace {

class PixelShortcutsTest : public ::testing::Test {
 protected:
  void TearDown() override { render::SetPixelShortcuts(true); }

  static void BlendBoth(BgraPixel source, const BYTE (&dest)[4], BYTE* general, BYTE* shortcut) {
    std::memcpy(general, dest, 4);
    std::memcpy(shortcut, dest, 4);
    render::SetPixelShortcuts(false);
    BlendSourceOver(source, general);
    render::SetPixelShortcuts(true);
    BlendSourceOver(source, shortcut);
  }
};

TEST_F(PixelShortcutsTest, SourceOverATransparentDestinationMatchesTheGeneralRule) {
  // Every source alpha and colour value, over destinations of alpha 0 with any colour.
  for (int alpha = 0; alpha < 256; ++alpha)
    for (int colour = 0; colour < 256; ++colour) {
      BgraPixel source{static_cast<BYTE>(colour), static_cast<BYTE>(255 - colour), static_cast<BYTE>(colour / 2),
                       static_cast<BYTE>(alpha)};
      const BYTE dest[4] = {static_cast<BYTE>(alpha), 7, static_cast<BYTE>(colour), 0};
      BYTE general[4], shortcut[4];
      BlendBoth(source, dest, general, shortcut);
      ASSERT_EQ(std::memcmp(general, shortcut, 4), 0) << "alpha " << alpha << ", colour " << colour;
    }
}

TEST_F(PixelShortcutsTest, AnOpaqueSourceMatchesTheGeneralRule) {
  for (int destAlpha = 0; destAlpha < 256; ++destAlpha)
    for (int colour = 0; colour < 256; ++colour) {
      BgraPixel source{static_cast<BYTE>(colour), 3, static_cast<BYTE>(255 - colour), 255};
      const BYTE dest[4] = {static_cast<BYTE>(255 - colour), static_cast<BYTE>(colour), 200,
                            static_cast<BYTE>(destAlpha)};
      BYTE general[4], shortcut[4];
      BlendBoth(source, dest, general, shortcut);
      ASSERT_EQ(std::memcmp(general, shortcut, 4), 0) << "dest alpha " << destAlpha << ", colour " << colour;
    }
}

// Every shortcut at once, then each alone: a failure names the one that broke.
std::vector<std::pair<uint32_t, std::string>> ShortcutMasks() {
  std::vector<std::pair<uint32_t, std::string>> masks = {{render::kAllPixelShortcuts, "every shortcut"}};
  for (const auto& entry : render::kPixelShortcutNames) masks.push_back({entry.shortcut, entry.name});
  return masks;
}

std::vector<BYTE> RandomPixels(std::mt19937& random, size_t count) {
  std::vector<BYTE> pixels(count * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    unsigned value = random() % 256;
    // Plenty of the alphas the shortcuts handle, 0 and 255.
    if (i % 4 == 3) value = value < 80 ? 0 : value < 160 ? 255 : value;
    pixels[i] = static_cast<BYTE>(value);
  }
  return pixels;
}

// Seeded random buffers: premultiplying with and without the shortcuts.
TEST_F(PixelShortcutsTest, PremultiplyMatchesTheGeneralRule) {
  const unsigned seed = 20261218;
  std::mt19937 random(seed);
  const std::vector<BYTE> pixels = RandomPixels(random, 64 * 63 + 3);
  for (const auto& [mask, name] : ShortcutMasks()) {
    std::vector<BYTE> general = pixels, shortcut = pixels;
    DibSurface a{nullptr, nullptr, 64 * 63 + 3, 1, general.data()}, b{nullptr, nullptr, 64 * 63 + 3, 1, shortcut.data()};
    render::SetPixelShortcuts(false);
    PremultiplyAlpha(&a);
    render::SetPixelShortcutMask(mask);
    PremultiplyAlpha(&b);
    for (size_t i = 0; i < general.size(); ++i)
      ASSERT_EQ(general[i], shortcut[i]) << name << ": byte " << i << " (seed " << seed << ")";
  }
}

// Random images placed over random buffers, with each shortcut.
TEST_F(PixelShortcutsTest, PlacedLayersMatchTheGeneralRule) {
  for (const auto& [mask, name] : ShortcutMasks()) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
      std::mt19937 random(seed);
      const INT width = static_cast<INT>(1 + random() % 40), height = static_cast<INT>(1 + random() % 40);
      const INT srcWidth = static_cast<INT>(1 + random() % width), srcHeight = static_cast<INT>(1 + random() % height);
      const INT x = static_cast<INT>(random() % (width - srcWidth + 1));
      const INT y = static_cast<INT>(random() % (height - srcHeight + 1));
      std::vector<BYTE> src = RandomPixels(random, static_cast<size_t>(srcWidth) * srcHeight);
      std::vector<BYTE> general = RandomPixels(random, static_cast<size_t>(width) * height), shortcut = general;
      const DibSurface image{nullptr, nullptr, srcWidth, srcHeight, src.data()};
      render::SetPixelShortcuts(false);
      DrawPlacedLayer(DibSurface{nullptr, nullptr, width, height, general.data()}, image, x, y);
      render::SetPixelShortcutMask(mask);
      DrawPlacedLayer(DibSurface{nullptr, nullptr, width, height, shortcut.data()}, image, x, y);
      ASSERT_EQ(general, shortcut) << name << ": seed " << seed;
    }
  }
}

}  // namespace
