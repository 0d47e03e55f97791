// clvtool check: loads a clock file with the item's own loader and reports what the
// item would record, in words, with a hint on how to mend a failure.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

#include "clockfile/loader.h"
#include "clvtool/load_report.h"
#include "clvtool/commands.h"
#include "clvtool/item_session.h"
#include "clvtool/layer_warnings.h"
#include "clvtool/manifest.h"
#include "common/input_file.h"
#include "common/png_io.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "render/fixed_point.h"
#include <ceemu.h>

namespace {

std::string Hex(DWORD value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

struct Explanation {
  std::string problem;  // what the item found
  std::string hint;     // how to mend it
};

std::string LayerOf(const LoadStop& stop) {
  const int layer = stop.record >= 0 ? stop.record : stop.entry;
  if (layer < 0) return "";
  return " (layer " + std::to_string(layer) + ")";
}

Explanation Explain(const LoadOutcome& outcome, const LoadStop& stop) {
  switch (outcome.code) {
    case kErrorSettingsOrOpen:
      return {"the clock file cannot be opened",
              "make sure the file exists in the item's folder, is readable, and is not held open by another "
              "program: the item opens clock files for itself alone"};
    case kErrorBadMagic:
      return {"this is not a clock file: it does not begin with \"VCLK\"",
              "make the file with clvtool build; a PNG or other picture cannot be used directly"};
    case kErrorBadFormat:
      return {"the format byte after \"VCLK\" is missing or is not 0xFE",
              "the file is cut short or of another format version; rebuild it with clvtool build"};
    case kErrorReadFailure:
      switch (outcome.detail) {
        case ShortRead:
          return {"the file ends inside the header or the layer table" + LayerOf(stop),
                  "the file is cut short, or its layer count is larger than its table; copy it again or rebuild it"};
        case RecordSizeUnreadable:
          return {"the file ends before an image record's compressedSize field" + LayerOf(stop),
                  "the file is cut short; copy it again or rebuild it"};
        case RecordTruncated:
          return {"an image record claims more compressed bytes than the file holds" + LayerOf(stop),
                  "the file is cut short or a compressedSize field is damaged; copy it again or rebuild it"};
        case RecordInvalid:
          if (stop.record < 0)
            return {stop.reason,
                    "merge layers (several pictures can share one image layer) and rebuild with clvtool build"};
          return {"an image record is refused" + LayerOf(stop) + ": " + stop.reason,
                  "rebuild the clock with clvtool build; clvtool info shows the record's fields"};
        case SeekFailed:
          return {"the file position could not be moved back to an image record's start",
                  "a fault of the storage or the platform, not of the file; try again, or copy the file again"};
        default:
          return {"the file cannot be read", "rebuild it with clvtool build"};
      }
    case kErrorNoBuffer:
      return {"the layer buffers for a " + std::to_string(outcome.width) + " x " + std::to_string(outcome.height) +
                  " clock cannot be made",
              "the clock's width and height must each be at least 1 and its buffer at most " +
                  GroupedNumber(kMaxSurfaceBytes) + " bytes (width x height x 4); if they are, the device ran out "
                  "of memory"};
    default:
      return {"the item recorded an unknown error", ""};
  }
}

// The mistakes build warns of, from a hand as the loader left it.
std::vector<std::string> LoadedHandWarnings(const ClockLayer& layer, int clockWidth, int clockHeight) {
  if (layer.image.pixels == NULL) return {};
  const RgbaImage picture =
      PictureFromStoredRows(layer.image.pixels, layer.image.width, layer.image.height, layer.kind);
  const HandPlacement placement{layer.kind, layer.x, layer.y, layer.pivotX, layer.pivotY};
  return HandWarnings(picture, placement, clockWidth, clockHeight);
}

// The text the item's error panel shows for this outcome, composed by the item.
std::string PanelText(const LoadOutcome& outcome) {
  g_item.error.code = outcome.code;
  g_item.error.detail = outcome.detail;
  g_item.error.systemError = outcome.systemError;
  WCHAR text[kPanelTextChars];
  ComposeErrorPanelText(text);
  return CeUtf16ToUtf8(text);
}

// Warnings about a clock that loads: things that are valid but likely unintended.
std::vector<std::string> Notes(const LoadOutcome& outcome) {
  std::vector<std::string> notes;
  if (outcome.width > kItemWindowWidth)
    notes.push_back("the clock is " + std::to_string(outcome.width) + " pixels wide; the Today screen's item window is " +
                    std::to_string(kItemWindowWidth) + " pixels wide on the usual screen");
  const int count = outcome.layerCount < kMaxLayers ? outcome.layerCount : kMaxLayers;
  if (outcome.layerCount == 0) notes.push_back("the clock has no layers: it shows nothing");
  for (int i = 0; i < count; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    const std::string where = "layer " + std::to_string(i) + ": ";
    if (layer.kind == Image) {
      // The image's corner as the composer places it (any float, NaN included).
      const long left = render::TruncateToInt32(layer.x), top = render::TruncateToInt32(layer.y);
      if (left < 0 || top < 0 || left + layer.image.width > outcome.width || top + layer.image.height > outcome.height)
        notes.push_back(where + "the image does not fit inside the clock and is never drawn");
    } else if (layer.kind == HourHand || layer.kind == MinuteHand || layer.kind == SecondHand) {
      if (layer.kind == SecondHand && i == 0) notes.push_back(where + "a second hand at index 0 is never drawn");
      for (const std::string& warning : LoadedHandWarnings(layer, outcome.width, outcome.height))
        notes.push_back(where + warning);
    } else {
      notes.push_back(where + "kind " + std::to_string(layer.kind) + " is never drawn");
    }
  }
  return notes;
}


// Everything check reports, gathered once for both forms.
struct CheckReport {
  SessionFile source;
  LoadOutcome outcome;
  LoadStop stop;
  std::string message;
  std::vector<std::string> notes;
  Explanation explanation;
  std::string panel;
  std::string detailName;
};

CheckReport GatherCheck(const CheckCommand& command) {
  CheckReport r;
  ItemSession session;
  r.source = session.Prepare(command.file);
  r.outcome = r.source.readable ? session.Load(!command.noSeconds) : session.Unreadable(r.source);
  r.stop = DescribeStop(r.outcome, session.notes(), r.source.size);
  r.message = SystemMessage(r.outcome.systemError);
  r.notes = r.outcome.ok() ? Notes(r.outcome) : std::vector<std::string>{};
  r.explanation = r.outcome.ok() ? Explanation{} : Explain(r.outcome, r.stop);
  r.panel = r.outcome.ok() ? "" : PanelText(r.outcome);
  r.detailName = r.outcome.code == kErrorReadFailure ? ReadFailureName(r.outcome.detail) : "";
  return r;
}

nlohmann::json CheckJson(const CheckCommand& command, const CheckReport& r) {
  const SessionFile& source = r.source;
  const LoadOutcome& outcome = r.outcome;
  const LoadStop& stop = r.stop;
  nlohmann::json out = {{"file", PrintableFileName(command.file)},
                        {"readable", source.readable},
                        {"ok", outcome.ok()},
                        {"code", outcome.code},
                        {"colour", ErrorColourName(outcome.code)},
                        {"detail", outcome.detail},
                        {"detailName", r.detailName},
                        {"systemError", outcome.systemError},
                        {"systemMessage", r.message},
                        {"width", outcome.width},
                        {"height", outcome.height},
                        {"layerCount", outcome.layerCount},
                        {"secondsStart", outcome.secondsStart},
                        {"showSecondHand", !command.noSeconds},
                        {"notes", r.notes}};
  if (!source.readable) out["fileError"] = source.error;
  if (stop.stopped) {
    out["stopReason"] = stop.Line();
    out["stopOffset"] = stop.offset;
    out["refusedRecord"] = stop.record;
  }
  if (!outcome.ok()) {
    out["problem"] = r.explanation.problem;
    out["hint"] = r.explanation.hint;
    out["panelText"] = r.panel;
  }
  return out;
}

}  // namespace

nlohmann::json CheckReportJson(const CheckCommand& command) { return CheckJson(command, GatherCheck(command)); }

int RunCheck(const CheckCommand& command) {
  const CheckReport r = GatherCheck(command);
  const SessionFile& source = r.source;
  const LoadOutcome& outcome = r.outcome;
  const LoadStop& stop = r.stop;
  const std::string& message = r.message;
  const std::vector<std::string>& notes = r.notes;
  const Explanation& explanation = r.explanation;
  const std::string& panel = r.panel;
  const std::string& detailName = r.detailName;

  if (command.json) {
    std::printf("%s\n", CheckJson(command, r).dump(2).c_str());
  } else if (outcome.ok()) {
    std::printf("%s: loads: %d x %d pixels, %d layer%s, ", PrintableFileName(command.file).c_str(), outcome.width, outcome.height,
                outcome.layerCount, outcome.layerCount == 1 ? "" : "s");
    if (outcome.secondsStart > 0)
      std::printf("seconds pass from layer %d\n", outcome.secondsStart);
    else
      std::printf("no seconds pass%s\n", command.noSeconds ? " (second hand hidden)" : "");
    for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  } else {
    std::printf("%s: does not load\n", PrintableFileName(command.file).c_str());
    if (!source.readable) std::printf("  file:         %s\n", source.error.c_str());
    if (stop.stopped) std::printf("  stopped:      %s\n", stop.Line().c_str());
    std::printf("  error:        %s (code 0x%s)\n", ErrorColourName(outcome.code).c_str(), Hex(outcome.code, 6).c_str());
    std::printf("  problem:      %s\n", explanation.problem.c_str());
    std::printf("  detail:       %d%s\n", outcome.detail, detailName.empty() ? "" : (" (" + detailName + ")").c_str());
    std::printf("  system error: %u%s\n", outcome.systemError, message.empty() ? "" : (" \"" + message + "\"").c_str());
    std::printf("  panel text:   %s\n", panel.c_str());
    std::printf("  hint:         %s\n", explanation.hint.c_str());
  }
  if (!source.readable) {
    ReportError(command.file, source.error);
    return kExitBadInput;
  }
  if (!outcome.ok()) {
    ReportError(command.file, "does not load: " + ErrorColourName(outcome.code) + " error, " +
                                  (stop.stopped ? stop.Line() : explanation.problem));
    return kExitBadInput;
  }
  return kExitOk;
}
