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
void ReadClockBody(HANDLE file) {
  // Each field is read whole before it is stored, so that a field the file cuts
  // short keeps the value it had before the load.
  BYTE layerCount = 0;
  ReadExact(file, &layerCount, sizeof(layerCount));
  // The table has room for 30 layers. A file that announces more is not a clock
  // file for this item: it is refused before any entry is stored, and the count is
  // not kept, so that nothing that walks the table can be sent past its end.
  if (layerCount > kMaxLayers) {
    SetLastError(ERROR_INVALID_DATA);
    throw ReadFailure{RecordInvalid};
  }
  g_item.layerCount = layerCount;

  SHORT width = 0;
  ReadExact(file, &width, sizeof(width));
  g_item.clockWidth = width;
  SHORT height = 0;
  ReadExact(file, &height, sizeof(height));
  g_item.clockHeight = height;

  for (INT i = 0; i < layerCount; ++i) {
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
  }

  for (INT i = 0; i < layerCount; ++i) ReadImageRecord(file, &g_item.layers[i]);
}

// A layer buffer of the clock's size. A size below 1 or beyond what the blits can
// address gets no surface at all (the green error follows), so that no bitmap
// request is made for a size that cannot be drawn and nothing is allocated for it.
void CreateLayerBuffer(DibSurface* buffer) {
  if (g_item.clockWidth < 1 || g_item.clockHeight < 1 || g_item.clockWidth > kMaxSurfaceSide ||
      g_item.clockHeight > kMaxSurfaceSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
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

void LoadClockFile() {
  WCHAR path[MAX_PATH];
  // Bounded: a folder and name that need more than the buffer's 260 characters are
  // not cut to some other file's name; they end the load below as an open that
  // failed, with the platform's error for a name that is too long.
  HRESULT formatted =
      StringCchPrintfW(path, MAX_PATH, TEXT("%s%s.clv"), g_item.moduleFolder, g_item.settings.ClockFileName);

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

  BYTE magic[sizeof(kClockMagic)];
  DWORD delivered = 0;
  ReadFile(file, magic, sizeof(magic), &delivered, nullptr);
  if (delivered < sizeof(magic) || memcmp(magic, kClockMagic, sizeof(magic)) != 0) {
    FailLoad(kErrorBadMagic);
    CloseHandle(file);
    return;
  }

  BYTE format = 0;
  delivered = 0;
  ReadFile(file, &format, sizeof(format), &delivered, nullptr);
  if (delivered < sizeof(format) || format != kClockFormat) {
    FailLoad(kErrorBadFormat);
    CloseHandle(file);
    return;
  }

  try {
    ReadClockBody(file);
  } catch (const ReadFailure& failure) {
    g_item.error.code = kErrorReadFailure;
    g_item.error.detail = failure.code;
    g_item.error.systemError = GetLastError();
    CloseHandle(file);
    return;
  }

  CloseHandle(file);

  if (g_item.settings.ShowSecondHand == 0) g_item.secondsStart = 0;

  // The seconds buffer is attempted even when the base buffer failed.
  CreateLayerBuffer(&g_item.baseBuffer);
  if (g_item.secondsStart != 0) CreateLayerBuffer(&g_item.secondsBuffer);

  if (!HasBitmap(g_item.baseBuffer) || (g_item.secondsStart != 0 && !HasBitmap(g_item.secondsBuffer))) {
    FailLoad(kErrorNoBuffer);
    return;
  }
}
