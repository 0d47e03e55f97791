#include "clvtool/tool_output.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/input_file.h"

void ReportError(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "clvtool: %s: %s\n", PrintableFileName(file).c_str(), message.c_str());
}

void ReportWarning(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "clvtool: %s: warning: %s\n", PrintableFileName(file).c_str(), message.c_str());
}

bool MakeOutputFolder(const std::string& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (!code) return true;
  ReportError(folder, "cannot be made: " + code.message());
  return false;
}

Progress::Progress(std::string what, int total, bool quiet)
    : what_(std::move(what)), total_(total), enabled_(!quiet && total > 1 && isatty(STDERR_FILENO)) {}

Progress::~Progress() {
  if (shown_) std::fprintf(stderr, "\r\033[K");
}

void Progress::Step(int done, const std::string& item) {
  if (!enabled_) return;
  std::fprintf(stderr, "\r\033[K%s %d/%d%s%s", what_.c_str(), done, total_, item.empty() ? "" : " ",
               item.c_str());
  std::fflush(stderr);
  shown_ = true;
}

bool ParseTimeOfDay(const std::string& text, TimeOfDay* time) {
  int fields[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (count < 3) {
    size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 2) value = value * 10 + (text[i++] - '0');
    if (i == start) return false;
    fields[count++] = value;
    if (i == text.size()) break;
    if (text[i] != ':') return false;
    ++i;
  }
  if (i != text.size() || count < 2) return false;
  if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return false;
  *time = {fields[0], fields[1], fields[2]};
  return true;
}

std::string FormatTimeOfDay(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

std::string OutputSizeProblem(long long width, long long height, int zoom) {
  const long long finalWidth = width * zoom, finalHeight = height * zoom;
  if (finalWidth * finalHeight <= kMaxOutputPixels) return {};
  return "the picture would be " + std::to_string(finalWidth) + " x " + std::to_string(finalHeight) +
         " pixels, more than the " + std::to_string(kMaxOutputPixels) + " pixels a picture may have";
}

RgbaImage Zoomed(const RgbaImage& picture, int zoom) {
  if (zoom <= 1) return picture;
  RgbaImage out(picture.width * zoom, picture.height * zoom);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* s = picture.At(x / zoom, y / zoom);
      uint8_t* d = out.At(x, y);
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = s[3];
    }
  return out;
}
