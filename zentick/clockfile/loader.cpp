// LoadClockFile: opens the clock file named by the settings, reads its header and
// layer table, has each image record decoded, and creates the two layer buffers.
// Every failure ends the load with its ItemError; nothing read before it is undone.
#include <windows.h>
#include <strsafe.h>

#include <cstring>

#include "clockfile/loader.h"
#include "item/item.h"

namespace {

void FailLoad(DWORD code) {
  g_item.error.code = code;
  g_item.error.systemError = GetLastError();
}

// Step 6 of the load: everything after the format byte. Raises ReadFailure.
// notes is never null here; the stop offset is set before each read that may fail.
void ReadClockBody(HANDLE file, LoadNotes* notes) {
  // Each header field is read whole into a local before it is stored: a field the
  // file cuts short keeps the value it had before the load, never a mix of its old
  // bytes and the few that arrived. Entries are kept only once read whole too.
  notes->stage = StageHeader;
  notes->stopOffset = 5;
  BYTE layerCount = 0;
  ReadExact(file, &layerCount, sizeof(layerCount));
  notes->announcedLayers = layerCount;
  // The table has room for 30 layers. A file that announces more is not a clock
  // file for this item: it is refused before any entry is stored, and the count is
  // not kept, so that nothing that walks the table can be sent past its end.
  if (layerCount > kMaxLayers) {
    notes->stage = StageTable;
    SetLastError(ERROR_INVALID_DATA);
    throw ReadFailure{RecordInvalid};
  }
  g_item.layerCount = layerCount;
  notes->headerFieldsRead = 1;

  notes->stopOffset = 6;
  SHORT width = 0;
  ReadExact(file, &width, sizeof(width));
  g_item.clockWidth = width;
  notes->headerFieldsRead = 2;
  notes->stopOffset = 8;
  SHORT height = 0;
  ReadExact(file, &height, sizeof(height));
  g_item.clockHeight = height;
  notes->headerFieldsRead = 3;

  notes->stage = StageTable;
  for (INT i = 0; i < layerCount; ++i) {
    notes->stopOffset = kClockHeaderSize + static_cast<DWORD>(i) * kLayerEntrySize;
    ClockLayer entry = {};
    ReadExact(file, &entry.kind, sizeof(entry.kind));
    ReadExact(file, &entry.x, sizeof(entry.x));
    ReadExact(file, &entry.y, sizeof(entry.y));
    ReadExact(file, &entry.pivotX, sizeof(entry.pivotX));
    ReadExact(file, &entry.pivotY, sizeof(entry.pivotY));
    ClockLayer& layer = g_item.layers[i];
    layer.kind = entry.kind;
    layer.x = entry.x;
    layer.y = entry.y;
    layer.pivotX = entry.pivotX;
    layer.pivotY = entry.pivotY;
    NoteSecondsStart(i, entry.kind, &g_item.secondsStart);
    notes->entriesRead = i + 1;
  }

  notes->stage = StageRecords;
  for (INT i = 0; i < layerCount; ++i) {
    RecordNote* note = &notes->records[i];
    notes->recordsSeen = i + 1;
    ReadImageRecordNoting(file, &g_item.layers[i], note);
  }
}

// A layer buffer of the clock's size. A side below 1, or a buffer beyond the most
// pixel memory a surface may take, gets no surface at all (the green error
// follows): no bitmap is asked for a size that cannot be drawn or held.
void CreateLayerBuffer(DibSurface* buffer) {
  if (g_item.clockWidth < 1 || g_item.clockHeight < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  if (SurfaceBytes(g_item.clockWidth, g_item.clockHeight) == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  CreateSurface(g_item.clockWidth, g_item.clockHeight, 32, buffer);
}

// A buffer without pixel memory cannot be drawn into, whatever its handle says;
// one without its device context cannot be blended onto the screen.
bool HasBitmap(const DibSurface& buffer) {
  return buffer.bitmap != nullptr && buffer.pixels != nullptr && buffer.dc != nullptr;
}

}  // namespace

void ReadExact(HANDLE file, void* destination, DWORD count) {
  DWORD delivered = 0;
  // A failed read delivers nothing, so the count alone decides.
  ReadFile(file, destination, count, &delivered, nullptr);
  if (delivered < count) throw ReadFailure{ShortRead};
}

void LoadClockFile() { LoadClockFileNoting(nullptr); }

void LoadClockFileNoting(LoadNotes* given) {
  LoadNotes scratch;
  LoadNotes* notes = given != nullptr ? given : &scratch;
  memset(notes, 0, sizeof(*notes));
  WCHAR path[MAX_PATH];
  // Bounded: a folder and name that need more than the buffer's 260 characters are
  // not cut to some other file's name; they end the load below as an open that
  // failed, with the platform's error for a name that is too long.
  HRESULT formatted =
      StringCchPrintfW(path, MAX_PATH, TEXT("%s%s") TEXT(CLOCK_FILE_EXTENSION), g_item.moduleFolder, g_item.settings.ClockFileName);

  memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
  memset(g_item.layers, 0, sizeof(g_item.layers));

  if (FAILED(formatted)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    FailLoad(kErrorSettingsOrOpen);
    return;
  }

  // Share mode 0: nobody else can change the file while it is read.
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailLoad(kErrorSettingsOrOpen);
    return;
  }

  notes->stage = StageMagic;
  BYTE magic[sizeof(kClockMagic)];
  DWORD delivered = 0;
  ReadFile(file, magic, sizeof(magic), &delivered, nullptr);
  if (delivered < sizeof(magic) || memcmp(magic, kClockMagic, sizeof(magic)) != 0) {
    FailLoad(kErrorBadMagic);
    CloseHandle(file);
    return;
  }

  notes->stage = StageFormat;
  notes->stopOffset = 4;
  BYTE format = 0;
  delivered = 0;
  ReadFile(file, &format, sizeof(format), &delivered, nullptr);
  if (delivered < sizeof(format) || format != kClockFormat) {
    FailLoad(kErrorBadFormat);
    CloseHandle(file);
    return;
  }

  try {
    ReadClockBody(file, notes);
  } catch (const ReadFailure& failure) {
    if (notes->stage == StageRecords) notes->stopOffset = notes->records[notes->recordsSeen - 1].offset;
    g_item.error.code = kErrorReadFailure;
    g_item.error.detail = failure.code;
    g_item.error.systemError = GetLastError();
    CloseHandle(file);
    return;
  }

  CloseHandle(file);
  notes->stage = StageBuffers;

  if (g_item.settings.ShowSecondHand == 0) g_item.secondsStart = 0;

  // The seconds buffer is attempted even when the base buffer failed.
  CreateLayerBuffer(&g_item.baseBuffer);
  if (g_item.secondsStart != 0) CreateLayerBuffer(&g_item.secondsBuffer);

  if (!HasBitmap(g_item.baseBuffer) || (g_item.secondsStart != 0 && !HasBitmap(g_item.secondsBuffer))) {
    FailLoad(kErrorNoBuffer);
    return;
  }
}
