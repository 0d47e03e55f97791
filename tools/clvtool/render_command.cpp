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
  RenderedFrame frame = session.Render(time);

  RgbaImage picture = Zoomed(frame.picture, command.zoom);
  if (command.pivots) DrawPivotMarks(&picture, MarksOfLoadedClock(), 0, 0, command.zoom);
  error = WritePngFile(command.output, picture);
  if (!error.empty()) {
    ReportError(command.output, "cannot be written: " + error);
    return kExitCannotWrite;
  }
  if (!command.buffersPrefix.empty()) {
    const std::string basePath = command.buffersPrefix + ".base.bgra";
    const std::string secondsPath = command.buffersPrefix + ".seconds.bgra";
    error = WriteWholeFile(basePath, frame.baseBytes);
    if (!error.empty()) {
      ReportError(basePath, "cannot be written: " + error);
      return kExitCannotWrite;
    }
    // Empty when there is no seconds pass, so a script always finds both files.
    error = WriteWholeFile(secondsPath, frame.secondsBytes);
    if (!error.empty()) {
      ReportError(secondsPath, "cannot be written: " + error);
      return kExitCannotWrite;
    }
  }
  return kExitOk;
}
