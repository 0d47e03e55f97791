// clvtool sheet: the clock at several times on one picture, each labelled, for
// authors to judge hands and layers at a glance.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "clvtool/commands.h"
#include "clvtool/item_session.h"
#include "clvtool/label_font.h"
#include "clvtool/pivot_marks.h"
#include "common/png_io.h"

namespace {

// Times that show the hands apart, overlapping, crossing 12 and in every quadrant.
const char* const kDefaultTimes[] = {"10:10:30", "12:00:00", "03:00:15", "06:30:45", "09:45:00",
                                     "01:50:20", "04:20:35", "08:05:50", "11:58:10"};

constexpr int kPadding = 12;
constexpr int kLabelSize = 13;
constexpr int kCheckerCell = 8;

void PaintChecker(RgbaImage* sheet) {
  for (int y = 0; y < sheet->height; ++y)
    for (int x = 0; x < sheet->width; ++x) {
      uint8_t* p = sheet->At(x, y);
      const uint8_t shade = ((x / kCheckerCell + y / kCheckerCell) % 2) ? 204 : 230;
      p[0] = p[1] = p[2] = shade;
      p[3] = 255;
    }
}

// Straight-alpha picture over the opaque sheet.
void Place(RgbaImage* sheet, const RgbaImage& picture, int left, int top) {
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* s = picture.At(x, y);
      uint8_t* d = sheet->At(left + x, top + y);
      const int a = s[3];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
    }
}

}  // namespace

int RunSheet(const SheetCommand& command) {
  std::vector<TimeOfDay> times;
  std::vector<std::string> texts = command.times;
  if (texts.empty()) texts.assign(std::begin(kDefaultTimes), std::end(kDefaultTimes));
  for (const std::string& text : texts) {
    TimeOfDay time;
    if (!ParseTimeOfDay(text, &time)) {
      ReportError(text, "is not a time of day; give HH:MM:SS or HH:MM, 00:00:00 to 23:59:59");
      return kExitUsage;
    }
    times.push_back(time);
  }
  if (command.columns < 1) {
    ReportError(std::to_string(command.columns), "is not a number of columns; give 1 or more");
    return kExitUsage;
  }

  if (command.zoom < 1 || command.zoom > kMaxZoom) {
    ReportError(std::to_string(command.zoom), "is not a zoom; give 1 to " + std::to_string(kMaxZoom));
    return kExitUsage;
  }
  LabelFont font;
  std::string error;
  if (!font.Open(CLVTOOL_LABEL_FONT, kLabelSize, &error)) {
    ReportError(command.file, error);
    return kExitBadInput;
  }

  ItemSession session;
  if (!session.Prepare(command.file, &error)) {
    ReportError(command.file, error);
    return kExitBadInput;
  }
  LoadOutcome outcome = session.Load(!command.noSeconds);
  if (!outcome.ok()) {
    ReportError(command.file, "does not load: " + ErrorColourName(outcome.code) + " error (clvtool check says why)");
    return kExitBadInput;
  }

  const int columns = std::min<int>(command.columns, static_cast<int>(times.size()));
  const int rows = (static_cast<int>(times.size()) + columns - 1) / columns;
  const int labelHeight = font.LineHeight() + 4;
  const int titleHeight = font.LineHeight() + kPadding;
  int cellWidth = outcome.width;
  for (const TimeOfDay& time : times) cellWidth = std::max(cellWidth, font.TextWidth(FormatTimeOfDay(time)));
  const int cellHeight = outcome.height + labelHeight;
  const std::string title = std::filesystem::path(command.file).filename().string() + "  " +
                            std::to_string(outcome.width) + " x " + std::to_string(outcome.height) + ", " +
                            std::to_string(outcome.layerCount) + (outcome.layerCount == 1 ? " layer" : " layers") +
                            (outcome.secondsStart > 0 ? ", seconds from layer " + std::to_string(outcome.secondsStart)
                                                      : ", no seconds pass");
  const long long sheetWidth = std::max<long long>(static_cast<long long>(columns) * (cellWidth + kPadding) + kPadding,
                                                   font.TextWidth(title) + 2 * kPadding);
  const long long sheetHeight = titleHeight + static_cast<long long>(rows) * (cellHeight + kPadding) + kPadding;
  std::string tooLarge = OutputSizeProblem(sheetWidth, sheetHeight, command.zoom);
  if (!tooLarge.empty()) {
    ReportError(command.output, tooLarge + "; give a smaller --zoom, fewer times or columns");
    return kExitUsage;
  }
  RgbaImage sheet(static_cast<int>(sheetWidth), static_cast<int>(sheetHeight));
  PaintChecker(&sheet);
  font.Draw(&sheet, kPadding, kPadding + font.Ascent() - 4, title, 40, 40, 40);

  const PivotMarks marks = MarksOfLoadedClock();
  Progress progress("rendering", static_cast<int>(times.size()), command.quiet);
  for (size_t i = 0; i < times.size(); ++i) {
    progress.Step(static_cast<int>(i + 1), FormatTimeOfDay(times[i]));
    RenderedFrame frame = session.Render(times[i]);
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const int left = kPadding + column * (cellWidth + kPadding);
    const int top = titleHeight + kPadding + row * (cellHeight + kPadding);
    Place(&sheet, frame.picture, left + (cellWidth - frame.width) / 2, top);
    if (command.pivots) DrawPivotMarks(&sheet, marks, left + (cellWidth - frame.width) / 2, top, 1);
    const std::string label = FormatTimeOfDay(times[i]);
    font.Draw(&sheet, left + (cellWidth - font.TextWidth(label)) / 2, top + outcome.height + 2 + font.Ascent(), label,
              30, 30, 30);
  }

  error = WritePngFile(command.output, Zoomed(sheet, command.zoom));
  if (!error.empty()) {
    ReportError(command.output, "cannot be written: " + error);
    return kExitCannotWrite;
  }
  return kExitOk;
}
