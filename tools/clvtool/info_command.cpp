// clvtool info: the header, layer table and image records of a clock file, as the
// item's own loader reads them, with the record it refuses marked.
#include <nlohmann/json.hpp>

#include <cstdio>

#include "clvtool/commands.h"
#include "clvtool/item_session.h"
#include "clvtool/load_report.h"
#include "clvtool/manifest.h"
#include "common/input_file.h"
#include "item/item.h"

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// What the loader read, gathered once for both forms of the report.
struct InfoReport {
  std::string file;
  SessionFile source;
  LoadOutcome outcome;
  LoadNotes notes = {};
  LoadStop stop;
  uint64_t trailingBytes = 0;

  bool magicOk() const { return source.readable && outcome.code != kErrorBadMagic && outcome.code != kErrorSettingsOrOpen; }
  bool formatOk() const { return magicOk() && outcome.code != kErrorBadFormat; }
  bool headerRead() const { return formatOk() && notes.headerFieldsRead == 3; }
  bool refused(int record) const { return stop.record == record && outcome.detail == RecordInvalid; }
};

InfoReport Gather(const std::string& file) {
  InfoReport report;
  report.file = file;
  ItemSession session;
  report.source = session.Prepare(file);
  report.outcome = report.source.readable ? session.Load(true) : session.Unreadable(report.source);
  report.notes = session.notes();
  report.stop = DescribeStop(report.outcome, report.notes, report.source.size);
  if (report.outcome.code != kErrorReadFailure && report.notes.stage == StageBuffers) {
    uint64_t end = kClockHeaderSize + uint64_t{kLayerEntrySize} * report.outcome.layerCount;
    if (report.notes.recordsSeen > 0) {
      const RecordNote& last = report.notes.records[report.notes.recordsSeen - 1];
      end = last.offset + uint64_t{kImageHeaderSize} + last.compressedSize;
    }
    report.trailingBytes = report.source.size > end ? report.source.size - end : 0;
  }
  return report;
}

void PrintText(const InfoReport& report) {
  if (!report.source.readable) {
    std::printf("file        %s: %s\n", PrintableFileName(report.file).c_str(), report.source.error.c_str());
    return;
  }
  const LoadOutcome& outcome = report.outcome;
  std::printf("file        %s, %llu bytes\n", PrintableFileName(report.file).c_str(), static_cast<unsigned long long>(report.source.size));
  std::printf("magic       %s\n", report.magicOk() ? "VCLK" : "not VCLK");
  if (report.magicOk() && report.source.size > 4)
    std::printf("format      %s\n", report.formatOk() ? "0xFE" : "not 0xFE");
  if (report.headerRead()) {
    std::printf("size        %d x %d\n", outcome.width, outcome.height);
    std::printf("layers      %d\n", outcome.layerCount);
    if (outcome.secondsStart > 0)
      std::printf("seconds     pass from layer %d (redrawn every second)\n", outcome.secondsStart);
    else
      std::printf("seconds     no seconds pass\n");
  }
  if (report.notes.entriesRead > 0) {
    std::printf("\n%3s  %-7s %9s %9s %9s %9s %11s %10s %9s %9s\n", "#", "kind", "x", "y", "pivotX", "pivotY",
                "image", "flags", "packed", "offset");
    for (int i = 0; i < report.notes.entriesRead; ++i) {
      const ClockLayer& entry = g_item.layers[i];
      std::string image = "-", flags = "-", packed = "-", offset = "-";
      if (i < report.notes.recordsSeen) {
        const RecordNote& record = report.notes.records[i];
        offset = std::to_string(record.offset);
        packed = std::to_string(record.compressedSize);
        if (record.headerRead) {
          image = std::to_string(record.width) + "x" + std::to_string(record.height);
          flags = Hex32(record.flags);
        }
      }
      std::printf("%3d  %-7s %9s %9s %9s %9s %11s %10s %9s %9s%s\n", i, KindName(entry.kind).c_str(),
                  Number(entry.x).c_str(), Number(entry.y).c_str(), Number(entry.pivotX).c_str(),
                  Number(entry.pivotY).c_str(), image.c_str(), flags.c_str(), packed.c_str(), offset.c_str(),
                  report.refused(i) ? "  refused" : "");
    }
  }
  if (report.stop.stopped) {
    std::printf("\n%s %s", report.stop.refusal ? "refused    " : "stopped    ", report.stop.Line().c_str());
    if (outcome.code == kErrorReadFailure)
      std::printf(" (the item stops with %s, detail %d)", ReadFailureName(outcome.detail).c_str(), outcome.detail);
    std::printf("\n");
  } else if (report.trailingBytes > 0) {
    std::printf("\ntrailing    %llu bytes after the last record (ignored)\n",
                static_cast<unsigned long long>(report.trailingBytes));
  }
  if (!report.stop.stopped && !outcome.ok())
    std::printf("problem     the layer buffers for a %d x %d clock cannot be made\n", outcome.width, outcome.height);
}

nlohmann::json ToJson(const InfoReport& report) {
  using nlohmann::json;
  const LoadOutcome& outcome = report.outcome;
  json out;
  out["file"] = PrintableFileName(report.file);
  out["readable"] = report.source.readable;
  if (!report.source.readable) out["fileError"] = report.source.error;
  out["fileSize"] = report.source.size;
  out["code"] = outcome.code;
  out["colour"] = ErrorColourName(outcome.code);
  out["systemError"] = outcome.systemError;
  out["systemMessage"] = SystemMessage(outcome.systemError);
  out["magicOk"] = report.magicOk();
  out["formatOk"] = report.formatOk();
  out["headerRead"] = report.headerRead();
  out["layerCount"] = report.notes.headerFieldsRead >= 1 ? outcome.layerCount : 0;
  out["width"] = report.notes.headerFieldsRead >= 2 ? outcome.width : 0;
  out["height"] = report.notes.headerFieldsRead >= 3 ? outcome.height : 0;
  out["secondsStart"] = outcome.secondsStart;
  json layers = json::array();
  for (int i = 0; i < report.notes.entriesRead; ++i) {
    const ClockLayer& entry = g_item.layers[i];
    json layer = {{"index", i},       {"kind", entry.kind}, {"kindName", KindName(entry.kind)},
                  {"x", entry.x},     {"y", entry.y},       {"pivotX", entry.pivotX},
                  {"pivotY", entry.pivotY}};
    if (i < report.notes.recordsSeen) {
      const RecordNote& record = report.notes.records[i];
      json r = {{"offset", record.offset}, {"compressedSize", record.compressedSize},
                {"headerRead", record.headerRead != FALSE}, {"refused", report.refused(i)}};
      if (record.headerRead) {
        r["uncompressedSize"] = record.uncompressedSize;
        r["flags"] = record.flags;
        r["width"] = record.width;
        r["height"] = record.height;
        r["produced"] = record.produced;
        r["data"] = record.fault == RecordSound ? "ok" : RecordFaultText(record);
      }
      r["refusals"] = report.refused(i) ? json::array({report.stop.reason}) : json::array();
      layer["record"] = r;
    }
    layers.push_back(layer);
  }
  out["layers"] = layers;
  // stopped: the loader ran out of bytes (or could not read on); a refused record or
  // layer count is named by refusedRecord and stopReason instead.
  out["stopped"] = report.stop.stopped && !report.stop.refusal;
  if (report.stop.stopped) {
    out["stopReason"] = report.stop.Line();
    out["stopOffset"] = report.stop.offset;
    out["refusedRecord"] = report.stop.record;
  }
  const bool readFailure = outcome.code == kErrorReadFailure;
  out["readFailure"] = readFailure ? outcome.detail : 0;
  out["readFailureName"] = readFailure ? ReadFailureName(outcome.detail) : "";
  out["readFailureLayer"] = readFailure ? (report.stop.record >= 0 ? report.stop.record : report.stop.entry) : -1;
  out["trailingBytes"] = report.trailingBytes;
  out["wouldLoad"] = outcome.ok();
  return out;
}

}  // namespace

nlohmann::json InfoReportJson(const std::string& file) { return ToJson(Gather(file)); }

int RunInfo(const InfoCommand& command) {
  const InfoReport report = Gather(command.file);
  if (command.json)
    std::printf("%s\n", ToJson(report).dump(2).c_str());
  else
    PrintText(report);
  if (!report.source.readable) {
    ReportError(command.file, report.source.error);
    return kExitBadInput;
  }
  if (report.stop.stopped) {
    ReportError(command.file, "stops at byte " + GroupedNumber(report.stop.offset) + ": " + report.stop.Line());
    return kExitBadInput;
  }
  if (!report.outcome.ok()) {
    ReportError(command.file, "the item cannot make its layer buffers (clvtool check says why)");
    return kExitBadInput;
  }
  return kExitOk;
}
