// Helpers for the clvtool tests: running the built tools, temporary folders, and
// small clocks and pictures made for a test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/clock_writer.h"
#include "common/rgba_image.h"
#include "support/process_run.h"
#include "support/temp_folder.h"

namespace clvtest {

using ToolResult = ProcessRun;

// Runs a program from the build's bin folder with the given arguments, its standard
// input /dev/null.
ToolResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);
inline ToolResult RunClvtool(const std::vector<std::string>& arguments) { return RunProgram("clvtool", arguments); }

// A temporary folder, removed with everything in it when the object goes.
struct TempFolder : ::TempFolder {
  TempFolder() : ::TempFolder("clvtool-test") {}
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// An opaque picture whose rows each have their own colour (row y: red 10 + 20y,
// green 200 - 15y, blue 7y) and whose columns differ slightly too, so that a flip,
// a shift or a transposition shows.
RgbaImage RowPattern(int width, int height);
RgbaImage Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A one-layer-per-entry clock in the file format, for broken-file tests.
ClockLayerSpec LayerOf(int16_t kind, const RgbaImage& picture, float x, float y, float pivotX = 0,
                       float pivotY = 0, uint32_t flags = 0);
std::vector<uint8_t> ClockBytes(int16_t width, int16_t height, const std::vector<ClockLayerSpec>& layers);

}  // namespace clvtest
