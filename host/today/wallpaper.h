// The Today screen's background picture, which items receive as their watermark.
#pragma once

#include <windows.h>

#include <string>

#include "common/rgba_image.h"

// The device's own default wallpaper, drawn by code: a calm dusk gradient with soft
// light discs, as high and as wide as asked.
RgbaImage DrawDefaultWallpaper(int width, int height);

// The picture scaled (bilinearly) to cover width x height and cut to it, centred.
RgbaImage CoverScreen(const RgbaImage& picture, int width, int height);

// A 16-bit (5-6-5) device bitmap of the picture. Colours are reduced with ordered
// dithering, so gradients do not band on the device screen.
HBITMAP CreateScreenBitmap(const RgbaImage& picture);

// Expands a 5-6-5 pixel to 8 bits per channel (bit replication).
void Rgb565ToRgb888(uint16_t pixel, uint8_t* red, uint8_t* green, uint8_t* blue);
