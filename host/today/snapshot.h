// What the device screen shows, as a picture.
#pragma once

#include <string>

#include "common/rgba_image.h"

RgbaImage CaptureScreenPicture();
// Writes the screen to a PNG file; returns an empty string or the error, which
// names the path.
std::string WriteScreenSnapshot(const std::string& path);
