// PNG files for the tools, on libpng. Every colour type and depth is read as 8-bit
// straight RGBA with the stored sample values (gamma chunks are not applied), and
// pictures are written as 8-bit RGBA with the best compression and no time stamp,
// so the same picture always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/rgba_image.h"

struct PngReadResult {
  bool ok = false;
  std::string error;  // what went wrong, in words for the user
  RgbaImage image;
};

// maxSide: pictures wider or taller are refused before their pixels are decoded;
// so are those whose RGBA pixels would take more than maxBytes.
PngReadResult ReadPngFile(const std::string& path, int maxSide, uint64_t maxBytes = UINT64_MAX);
PngReadResult ReadPngMemory(const std::vector<uint8_t>& bytes, int maxSide, uint64_t maxBytes = UINT64_MAX);

// Encodes the picture; empty on failure (a picture with a zero side).
std::vector<uint8_t> EncodePng(const RgbaImage& image);
// Writes the picture to path (through a temporary file beside it, so a failed
// write leaves no half file). Returns an empty string or the cause of the failure,
// without the path ("is a folder, not a file", "No such file or directory").
std::string WritePngFile(const std::string& path, const RgbaImage& image);

// Reading a PNG file goes through the bounded reader of common/input_file.h.
// Writes a whole file through a temporary one beside it.
std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

struct OutputFile {
  std::string path;
  const std::vector<uint8_t>* bytes;
};
// Writes several files as one: each to a temporary file beside it first, and only
// when all of them are written are they renamed into place, so that a failure
// leaves none of them behind. Returns an empty string, or the error with
// *failedPath the file it concerns.
std::string WriteFilesTogether(const std::vector<OutputFile>& files, std::string* failedPath);
