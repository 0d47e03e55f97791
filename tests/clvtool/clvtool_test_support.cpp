#include "clvtool_test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace clvtest {

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return RunProcess(std::string(ZENTICK_BIN_DIR) + "/" + program, arguments);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

RgbaImage RowPattern(int width, int height) {
  RgbaImage picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.At(x, y);
      p[0] = static_cast<uint8_t>(10 + 20 * y);
      p[1] = static_cast<uint8_t>(200 - 15 * y + x);
      p[2] = static_cast<uint8_t>(7 * y + 3 * x);
      p[3] = 255;
    }
  return picture;
}

RgbaImage Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  RgbaImage picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.At(x, y);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = a;
    }
  return picture;
}

ClockLayerSpec LayerOf(int16_t kind, const RgbaImage& picture, float x, float y, float pivotX, float pivotY,
                       uint32_t flags) {
  ClockLayerSpec layer;
  layer.kind = kind;
  layer.x = x;
  layer.y = y;
  layer.pivotX = pivotX;
  layer.pivotY = pivotY;
  layer.flags = flags;
  layer.width = picture.width;
  layer.height = picture.height;
  layer.storedBgra = StoredRowsFromPicture(picture, kind);
  return layer;
}

std::vector<uint8_t> ClockBytes(int16_t width, int16_t height, const std::vector<ClockLayerSpec>& layers) {
  ClockSpec clock;
  clock.width = width;
  clock.height = height;
  clock.layers = layers;
  std::string error;
  std::vector<uint8_t> bytes = EncodeClockFile(clock, &error);
  if (bytes.empty()) throw std::runtime_error("cannot encode a test clock: " + error);
  return bytes;
}

}  // namespace clvtest
