// clvtool render: the clock as the item draws it at one time of day.
#include <cstdio>

#include "clvtool/commands.h"
#include "clvtool/item_session.h"
#include "clvtool/pivot_marks.h"
#include "common/png_io.h"

int RunRender(const RenderCommand& command) {
  TimeOfDay time;
  if (!ParseTimeOfDay(command.time, &time)) {
    ReportError(command.time, "is not a time of day; give HH:MM:SS or HH:MM, 00:00:00 to 23:59:59");
    return kExitUsage;
  }
  if (command.zoom < 1 || command.zoom > kMaxZoom) {
    ReportError(std::to_string(command.zoom), "is not a zoom; give 1 to " + std::to_string(kMaxZoom));
    return kExitUsage;
  }
  ItemSession session;
  std::string error;
  if (!session.Prepare(command.file, &error)) {
    ReportError(command.file, error);
    return kExitBadInput;
  }
  LoadOutcome outcome = session.Load(!command.noSeconds);
  if (!outcome.ok()) {
    ReportError(command.file, "does not load: " + ErrorColourName(outcome.code) + " error (clvtool check says why)");
    return kExitBadInput;
  }
  std::string tooLarge = OutputSizeProblem(outcome.width, outcome.height, command.zoom);
  if (!tooLarge.empty()) {
    ReportError(command.output, tooLarge + "; give a smaller --zoom");
    return kExitUsage;
  }
  RenderedFrame frame = session.Render(time);

  RgbaImage picture = Zoomed(frame.picture, command.zoom);
  if (command.pivots) DrawPivotMarks(&picture, MarksOfLoadedClock(), 0, 0, command.zoom);
  const std::vector<uint8_t> png = EncodePng(picture);
  if (png.empty()) {
    ReportError(command.output, "cannot encode a " + std::to_string(frame.width) + " x " +
                                    std::to_string(frame.height) + " picture");
    return kExitCannotWrite;
  }
  std::vector<OutputFile> outputs = {{command.output, &png}};
  if (!command.buffersPrefix.empty()) {
    // Empty when there is no seconds pass, so a script always finds both files.
    outputs.push_back({command.buffersPrefix + ".base.bgra", &frame.baseBytes});
    outputs.push_back({command.buffersPrefix + ".seconds.bgra", &frame.secondsBytes});
  }
  // All or none: a missing folder for the buffers leaves no picture behind either.
  std::string failed;
  error = WriteFilesTogether(outputs, &failed);
  if (!error.empty()) {
    ReportError(failed, "cannot be written: " + error);
    return kExitCannotWrite;
  }
  return kExitOk;
}
