// Loads the clock file named by the settings into the item's state.
#pragma once

#include <windows.h>

#include "clockfile/clock_format.h"

// The numbers a failed read raises; they become ItemError.detail.
enum ReadFailureCode : LONG {
  ShortRead = 1,
  RecordSizeUnreadable = 2,
  RecordTruncated = 3,
  RecordInvalid = 4,
  SeekFailed = 5,
};

// Raised by ReadExact and ReadImageRecord, caught once in LoadClockFile.
struct ReadFailure {
  ReadFailureCode code;
};

// Why an image record in memory is refused. The item reports every one of them as
// RecordInvalid; the reason is there for whoever must say what is wrong with a file.
enum RecordFault : LONG {
  RecordSound = 0,
  RecordBadMagic,            // the record does not begin with "CETF"
  RecordBadFormat,           // its format is not -3
  RecordSizeField,           // compressedSize disagrees with the bytes read with the record
  RecordBadSides,            // width or height below 1
  RecordTooLarge,            // the image would take more than kMaxSurfaceBytes
  RecordBeyondBlit,          // a hand image, or a hand's reach, the rotated blit cannot address
  RecordLongerThanSizeField, // the stream holds more than uncompressedSize bytes
  RecordLongerThanImage,     // the stream holds more than width x height x 4 bytes
  RecordStreamDamaged,       // zlib finds the data damaged, or it stops before its end
  RecordStreamChecksum,      // the data decompresses whole but its Adler-32 disagrees
  RecordStreamEmpty,         // the stream decompresses to no bytes (its image is kept)
  RecordAllocationFailed,    // the layer image cannot be created
};

// Where in a layer the check looks: the clock's size and the layer's table entry
// (for a hand, the blit's reach depends on both).
struct RecordSetting {
  SHORT clockWidth;
  SHORT clockHeight;
  const ClockLayer* entry;
};

// The checks of an image record's sides, made before anything is decompressed:
// RecordSound when the item takes an image of width x height for this layer, else
// RecordBadSides, RecordTooLarge or RecordBeyondBlit. Tools that make clock files
// ask it too, so that they refuse exactly what the item refuses.
RecordFault CheckImageSides(INT width, INT height, const RecordSetting& setting);

// Checks one image record in memory (recordSize bytes: the 32-byte header and its
// data) and, when it is sound up to its data, decompresses it into a new layer
// image stored in layer. Returns the fault, RecordSound when the record loads;
// *produced receives the bytes of pixel data decompression produced.
RecordFault CheckImageRecord(const BYTE* record, DWORD recordSize, const RecordSetting& setting, ClockLayer* layer,
                             DWORD* produced);

// Where a load stopped and what it read, for tools that explain a clock file. The
// loader fills it as it reads; the item itself passes none.
enum LoadStage : LONG {
  StageOpen = 0,    // the file was not opened
  StageMagic,       // stopped at the magic
  StageFormat,      // stopped at the format byte
  StageHeader,      // stopped in layerCount, width or height
  StageTable,       // stopped in the layer table (or at a count beyond the table)
  StageRecords,     // stopped at an image record
  StageBuffers,     // the file was read whole; the layer buffers were made or not
};

struct RecordNote {
  DWORD offset;          // the record's first byte in the file
  BOOL headerRead;       // the 32 header bytes and the data were read
  DWORD compressedSize;  // valid from the size field on
  INT format;
  DWORD uncompressedSize;
  DWORD flags;
  INT width;
  INT height;
  DWORD produced;
  RecordFault fault;
};

struct LoadNotes {
  LoadStage stage;         // where the load ended
  DWORD stopOffset;        // the first byte of what could not be read or was refused
  BYTE headerFieldsRead;   // of layerCount, width, height, in that order
  BYTE announcedLayers;    // the file's layerCount, also when the table has no room for it
  INT entriesRead;         // layer table entries read whole
  INT recordsSeen;         // records noted in records[]; the last is the failing one on a stop there
  RecordNote records[kMaxLayers];
};

void LoadClockFile();
// LoadClockFile, also noting into *notes where it stopped and what it read.
void LoadClockFileNoting(LoadNotes* notes);
void ReadExact(HANDLE file, void* destination, DWORD count);
void ReadImageRecord(HANDLE file, ClockLayer* layer);
// ReadImageRecord, noting the record into *note (may be null).
void ReadImageRecordNoting(HANDLE file, ClockLayer* layer, RecordNote* note);
// record holds recordSize bytes: the 32-byte header and the data it was read with.
// Returns the bytes of pixel data produced, 0 when the record is refused.
DWORD DecodeImageRecord(const BYTE* record, DWORD recordSize, ClockLayer* layer);
