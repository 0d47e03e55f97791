// clvtool info: the header and layer table of a clock file, read from its bytes.
#include <nlohmann/json.hpp>

#include <cstdio>

#include "clvtool/clock_survey.h"
#include "clvtool/commands.h"
#include "clvtool/manifest.h"
#include "common/input_file.h"
#include "common/png_io.h"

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

void PrintText(const std::string& path, const InspectedClock& clock) {
  std::printf("file        %s, %llu bytes\n", PrintableFileName(path).c_str(), static_cast<unsigned long long>(clock.fileSize));
  std::printf("magic       %s\n", clock.magicOk ? "VCLK" : "not VCLK");
  if (clock.format >= 0) std::printf("format      0x%02X%s\n", clock.format, clock.formatOk ? "" : " (must be 0xFE)");
  if (clock.headerRead) {
    std::printf("size        %d x %d\n", clock.width, clock.height);
    std::printf("layers      %d\n", clock.layerCount);
    if (clock.secondsStart > 0)
      std::printf("seconds     pass from layer %d (redrawn every second)\n", clock.secondsStart);
    else
      std::printf("seconds     no seconds pass\n");
  }
  if (!clock.entries.empty()) {
    std::printf("\n%3s  %-7s %9s %9s %9s %9s %11s %10s %9s %9s\n", "#", "kind", "x", "y", "pivotX", "pivotY",
                "image", "flags", "packed", "offset");
    for (size_t i = 0; i < clock.entries.size(); ++i) {
      const InspectedEntry& entry = clock.entries[i];
      std::string image = "-", flags = "-", packed = "-", offset = "-";
      if (i < clock.records.size()) {
        const InspectedRecord& record = clock.records[i];
        offset = std::to_string(record.offset);
        packed = std::to_string(record.compressedSize);
        if (record.headerRead) {
          image = std::to_string(record.width) + "x" + std::to_string(record.height);
          flags = Hex32(record.flags);
        }
      }
      std::printf("%3zu  %-7s %9s %9s %9s %9s %11s %10s %9s %9s\n", i, KindName(entry.kind).c_str(),
                  Number(entry.x).c_str(), Number(entry.y).c_str(), Number(entry.pivotX).c_str(),
                  Number(entry.pivotY).c_str(), image.c_str(), flags.c_str(), packed.c_str(), offset.c_str());
    }
  }
  bool anyNote = !clock.problems.empty();
  for (const InspectedRecord& record : clock.records) anyNote = anyNote || !record.refusals.empty() || !record.doubts.empty();
  if (anyNote) std::printf("\n");
  for (const std::string& problem : clock.problems) std::printf("problem     %s\n", problem.c_str());
  for (size_t i = 0; i < clock.records.size(); ++i) {
    for (const std::string& refusal : clock.records[i].refusals)
      std::printf("refused     layer %zu: %s (the item stops with RecordInvalid)\n", i, refusal.c_str());
    for (const std::string& doubt : clock.records[i].doubts) std::printf("doubtful    layer %zu: %s\n", i, doubt.c_str());
  }
  if (!clock.stopReason.empty()) {
    std::printf("\nstopped     at byte %llu: %s", static_cast<unsigned long long>(clock.stopOffset),
                clock.stopReason.c_str());
    if (clock.firstFailure != 0)
      std::printf(" (the item stops with %s, detail %d)", ReadFailureName(clock.firstFailure).c_str(),
                  clock.firstFailure);
    std::printf("\n");
  } else if (clock.trailingBytes > 0) {
    std::printf("\ntrailing    %llu bytes after the last record (ignored)\n",
                static_cast<unsigned long long>(clock.trailingBytes));
  }
}

nlohmann::json ToJson(const std::string& path, const InspectedClock& clock) {
  using nlohmann::json;
  json out;
  out["file"] = PrintableFileName(path);
  out["fileSize"] = clock.fileSize;
  out["magicOk"] = clock.magicOk;
  out["format"] = clock.format;
  out["formatOk"] = clock.formatOk;
  out["headerRead"] = clock.headerRead;
  out["layerCount"] = clock.layerCount;
  out["width"] = clock.width;
  out["height"] = clock.height;
  out["secondsStart"] = clock.secondsStart;
  json layers = json::array();
  for (size_t i = 0; i < clock.entries.size(); ++i) {
    const InspectedEntry& entry = clock.entries[i];
    json layer = {{"index", i},       {"kind", entry.kind},     {"kindName", KindName(entry.kind)},
                  {"x", entry.x},     {"y", entry.y},           {"pivotX", entry.pivotX},
                  {"pivotY", entry.pivotY}};
    if (i < clock.records.size()) {
      const InspectedRecord& record = clock.records[i];
      json r = {{"offset", record.offset}, {"compressedSize", record.compressedSize}, {"headerRead", record.headerRead}};
      if (record.headerRead) {
        r["magicOk"] = record.magicOk;
        r["format"] = record.format;
        r["uncompressedSize"] = record.uncompressedSize;
        r["flags"] = record.flags;
        r["width"] = record.width;
        r["height"] = record.height;
      }
      r["dataRead"] = record.dataRead;
      if (!record.dataStatus.empty()) {
        r["data"] = record.dataStatus;
        r["inflatedBytes"] = record.inflatedBytes;
      }
      r["refusals"] = record.refusals;
      r["doubts"] = record.doubts;
      layer["record"] = r;
    }
    layers.push_back(layer);
  }
  out["layers"] = layers;
  out["problems"] = clock.problems;
  out["stopped"] = !clock.stopReason.empty();
  if (!clock.stopReason.empty()) {
    out["stopReason"] = clock.stopReason;
    out["stopOffset"] = clock.stopOffset;
  }
  out["readFailure"] = clock.firstFailure;
  out["readFailureName"] = ReadFailureName(clock.firstFailure);
  out["readFailureLayer"] = clock.firstFailureLayer;
  out["trailingBytes"] = clock.trailingBytes;
  out["wouldLoad"] = clock.wouldLoad;
  return out;
}

}  // namespace

int RunInfo(const InfoCommand& command) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadInputFile(command.file, InputKind::ClockFile, &bytes, &error)) {
    ReportError(command.file, "cannot be read: " + error);
    return kExitBadInput;
  }
  InspectedClock clock = InspectClockBytes(bytes);
  if (command.json)
    std::printf("%s\n", ToJson(command.file, clock).dump(2).c_str());
  else
    PrintText(command.file, clock);
  if (!clock.stopReason.empty()) {
    ReportError(command.file, "stops at byte " + std::to_string(clock.stopOffset) + ": " + clock.stopReason);
    return kExitBadInput;
  }
  if (!clock.wouldLoad) {
    ReportError(command.file, "holds faults the item refuses (see above; clvtool check loads it as the item does)");
    return kExitBadInput;
  }
  return kExitOk;
}
