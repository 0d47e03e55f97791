#include "today/snapshot.h"

#include <ceemu.h>

#include "common/png_io.h"
#include "today/wallpaper.h"

RgbaImage CaptureScreenPicture() {
  CeScreenImage screen = CeCaptureScreen();
  RgbaImage picture(screen.width, screen.height);
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      uint8_t* pixel = picture.At(x, y);
      Rgb565ToRgb888(screen.pixels[static_cast<size_t>(y) * screen.width + x], &pixel[0], &pixel[1], &pixel[2]);
      pixel[3] = 255;
    }
  }
  return picture;
}

std::string WriteScreenSnapshot(const std::string& path) {
  std::string cause = WritePngFile(path, CaptureScreenPicture());
  return cause.empty() ? cause : path + ": cannot be written: " + cause;
}
