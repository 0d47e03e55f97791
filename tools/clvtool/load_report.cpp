#include "clvtool/load_report.h"

#include <vector>

#include "clvtool/commands.h"

#include "clockfile/clock_format.h"
#include "item/item.h"

std::string GroupedNumber(uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string ReadFailureName(int number) {
  switch (number) {
    case ShortRead: return "ShortRead";
    case RecordSizeUnreadable: return "RecordSizeUnreadable";
    case RecordTruncated: return "RecordTruncated";
    case RecordInvalid: return "RecordInvalid";
    case SeekFailed: return "SeekFailed";
    default: return "";
  }
}

std::string RecordFaultText(const RecordNote& record) {
  const std::string size = std::to_string(record.width) + " x " + std::to_string(record.height);
  switch (record.fault) {
    case RecordSound: return "";
    case RecordBadMagic: return "its magic is not \"CETF\"";
    case RecordBadFormat: return "its format is " + std::to_string(record.format) + ", not -3";
    case RecordSizeField: return "its compressedSize disagrees with the bytes read with it";
    case RecordBadSides: return "its size " + size + " has a side below 1";
    case RecordTooLarge:
      return "its image of " + size + " pixels would take more than " + GroupedNumber(kMaxSurfaceBytes) +
             " bytes";
    case RecordBeyondBlit:
      return "the hand (image " + size + ") reaches beyond the rotated blit's range of " +
             std::to_string(kMaxHandImageSide) + " pixels from its pivot";
    case RecordLongerThanSizeField:
      return "the zlib stream holds more than the stated " + std::to_string(record.uncompressedSize) + " bytes";
    case RecordLongerThanImage:
      return "the zlib stream holds more than the image's " + GroupedNumber(SurfaceBytes(record.width, record.height)) +
             " bytes";
    case RecordStreamDamaged: return "the zlib stream is damaged (invalid data, or it stops before its end)";
    case RecordStreamChecksum: return "the zlib stream is damaged (Adler-32 mismatch)";
    case RecordStreamEmpty: return "the zlib stream decompresses to nothing";
    case RecordAllocationFailed: return "there is no memory for it";
  }
  return "it is refused";
}

namespace {

const char* const kHeaderFields[] = {"the layer count", "the clock width", "the clock height"};

LoadStop Stop(uint64_t offset, std::string where, std::string reason) {
  LoadStop stop;
  stop.stopped = true;
  stop.offset = offset;
  stop.where = std::move(where) + " at byte " + GroupedNumber(offset);
  stop.reason = std::move(reason);
  return stop;
}

LoadStop RecordStop(const LoadOutcome& outcome, const LoadNotes& notes, uint64_t fileSize) {
  const int index = notes.recordsSeen - 1;
  const RecordNote& record = notes.records[index];
  std::string reason;
  switch (outcome.detail) {
    case RecordSizeUnreadable:
      reason = "the file ends before its compressedSize field (needs 16 bytes, " +
               std::to_string(fileSize > record.offset ? fileSize - record.offset : 0) + " left)";
      break;
    case RecordTruncated:
      if (record.fault == RecordAllocationFailed) {
        reason = "there is no memory for its " + GroupedNumber(kImageHeaderSize + uint64_t{record.compressedSize}) +
                 " bytes";
      } else {
        reason = "it needs " + GroupedNumber(kImageHeaderSize + uint64_t{record.compressedSize}) + " bytes, " +
                 GroupedNumber(fileSize > record.offset ? fileSize - record.offset : 0) +
                 " left: the file is cut short or compressedSize is wrong";
      }
      break;
    case SeekFailed: reason = "the file position cannot be moved back to its start"; break;
    default: reason = RecordFaultText(record); break;
  }
  LoadStop stop = Stop(record.offset, "record " + std::to_string(index), reason);
  stop.record = index;
  stop.refusal = outcome.detail == RecordInvalid;
  return stop;
}

}  // namespace

LoadStop DescribeStop(const LoadOutcome& outcome, const LoadNotes& notes, uint64_t fileSize) {
  switch (outcome.code) {
    case kErrorSettingsOrOpen: return Stop(0, "the file", "it cannot be opened");
    case kErrorBadMagic:
      return fileSize < sizeof(kClockMagic) ? Stop(0, "the magic", "the file is shorter than the 4-byte magic \"VCLK\"")
                                            : Stop(0, "the magic", "the file does not begin with \"VCLK\"");
    case kErrorBadFormat:
      return fileSize <= notes.stopOffset ? Stop(notes.stopOffset, "the format byte", "it is missing after \"VCLK\"")
                                          : Stop(notes.stopOffset, "the format byte", "it is not 254 (0xFE)");
    case kErrorReadFailure: break;
    default: return LoadStop{};
  }
  switch (notes.stage) {
    case StageHeader:
      return Stop(notes.stopOffset, "the header",
                  "the file ends inside the header, in " + std::string(kHeaderFields[notes.headerFieldsRead < 3 ? notes.headerFieldsRead : 2]));
    case StageTable:
      if (outcome.detail == RecordInvalid) {
        // The count itself is refused: the table has no room for it.
        LoadStop stop = Stop(5, "the header", "the file announces " + std::to_string(notes.announcedLayers) +
                                                  " layers; the item holds at most " + std::to_string(kMaxLayers));
        stop.refusal = true;
        return stop;
      } else {
        LoadStop stop = Stop(notes.stopOffset, "layer table entry " + std::to_string(notes.entriesRead),
                             "the table ends inside entry " + std::to_string(notes.entriesRead) + " of " +
                                 std::to_string(outcome.layerCount));
        stop.entry = notes.entriesRead;
        return stop;
      }
    case StageRecords: return RecordStop(outcome, notes, fileSize);
    default: return Stop(notes.stopOffset, "the file", "it cannot be read");
  }
}

std::string ReportsDisagree(const nlohmann::json& info, const nlohmann::json& check) {
  std::string problems;
  auto differ = [&](const std::string& what, const nlohmann::json& a, const nlohmann::json& b) {
    if (a != b) problems += what + ": info " + a.dump() + ", check " + b.dump() + "; ";
  };
  for (const char* key : {"code", "colour", "systemError", "readable"}) differ(key, info.value(key, nlohmann::json()), check.value(key, nlohmann::json()));
  differ("loads", info.value("wouldLoad", false), check.value("ok", false));
  differ("stopReason", info.value("stopReason", ""), check.value("stopReason", ""));
  differ("stopOffset", info.value("stopOffset", -1), check.value("stopOffset", -1));
  const int refused = check.value("refusedRecord", -1);
  differ("refusedRecord", info.value("refusedRecord", -1), refused);
  // Exactly the record the loader refused is marked, and no other.
  const bool recordRefused = check.value("detailName", "") == "RecordInvalid" && refused >= 0;
  std::vector<int> marked;
  if (info.contains("layers")) {
    for (const nlohmann::json& layer : info["layers"])
      if (layer.contains("record") && layer["record"].value("refused", false)) marked.push_back(layer["index"].get<int>());
  }
  const std::vector<int> expected = recordRefused ? std::vector<int>{refused} : std::vector<int>{};
  differ("records marked refused", nlohmann::json(marked), nlohmann::json(expected));
  // check names a refused record with its byte offset.
  if (recordRefused) {
    const std::string line = check.value("stopReason", "");
    if (line.rfind("record " + std::to_string(refused) + " at byte ", 0) != 0)
      problems += "check does not name the record and its offset: " + line + "; ";
  }
  return problems;
}
