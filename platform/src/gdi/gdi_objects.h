// The graphics object model behind HDC, HBITMAP and the other HGDIOBJ handles.
//
// Every graphics object lives in the one handle table (core/handles.h):
//  - a DeviceContext (kind DeviceContext) is what an HDC names;
//  - bitmaps, brushes, fonts and pens (kinds Bitmap, Brush, Font, Pen) derive from
//    GdiObject, which is what SelectObject, DeleteObject and GetObjectW take. An
//    object of one of those kinds that is not a GdiObject must never be inserted.
//
// Selection state (which object a DC holds, which DC a bitmap is in) is guarded by
// GdiMutex(); pixel memory is not locked, as on the device: a bitmap's pixels are
// drawn by whoever holds it, and callers that share one across threads keep their
// own lock.
#pragma once

#include <windows.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/handles.h"

namespace ce::gdi {

std::mutex& GdiMutex();

// ---- Pixel formats ----------------------------------------------------------

enum class PixelFormat : uint8_t {
  Mono1,   // 1 bit per pixel, most significant bit leftmost; 1 is white
  Rgb565,  // 16 bits per pixel, little-endian words: red 15-11, green 10-5, blue 4-0
  Bgra32,  // 4 bytes per pixel: blue, green, red, alpha (or unused)
};

// The device screen's format: what a memory DC made "compatible with the screen"
// gives to CreateCompatibleBitmap.
inline constexpr PixelFormat kScreenFormat = PixelFormat::Rgb565;

int BitsPerPixel(PixelFormat format);
// The format of a bit count, or false when the count is not one that is offered.
bool FormatFromBits(int bitsPerPixel, PixelFormat* format);

// Which way memory rows run over the picture.
enum class RowOrder : uint8_t {
  TopDown,   // memory row 0 is the top row (device bitmaps, DIBs of negative height)
  BottomUp,  // memory row 0 is the bottom row (DIBs of positive height)
};

// ---- Objects that SelectObject takes ----------------------------------------

// Where a DC keeps an object of each type; one object of each type at a time.
enum class SelectionSlot : uint8_t { Bitmap, Brush, Pen, Font };
inline constexpr size_t kSelectionSlots = 4;

struct GdiObject : Object {
  explicit GdiObject(ObjectKind kind) : Object(kind) {}

  virtual SelectionSlot Slot() const = 0;
  // OBJ_BITMAP, OBJ_BRUSH, ...: what GetObjectType answers.
  virtual DWORD ObjectType() const = 0;
  // GetObjectW: with a null buffer the size it would write; otherwise fills a
  // buffer of `size` bytes and returns the bytes written, or 0 after setting the
  // last error when the buffer is too small.
  virtual int FillObjectInfo(int size, void* buffer) const = 0;

  // Stock objects are made once, never deleted, and may sit in any number of DCs.
  bool stock = false;
  // Number of DCs that hold the object. Guarded by GdiMutex(). An object with a
  // count above 0 cannot be deleted.
  int selectionCount = 0;
};

// The GdiObject behind a live handle of any of the selectable kinds, or null.
std::shared_ptr<GdiObject> LookupGdiObject(const void* handle);

// ---- Bitmaps ----------------------------------------------------------------

// Pixel memory, all zero when made: from the C heap's calloc, or a block of the
// same size that an earlier bitmap left, cleared (bitmap.cpp).
class PixelMemory {
 public:
  PixelMemory() = default;
  // Zero-filled memory of the given size, or an empty record when there is none.
  static PixelMemory Zeroed(size_t bytes);
  PixelMemory(PixelMemory&& other) noexcept : bytes_(other.bytes_), size_(other.size_), kept_(other.kept_) {
    other.bytes_ = nullptr;
  }
  PixelMemory& operator=(PixelMemory&& other) noexcept;
  PixelMemory(const PixelMemory&) = delete;
  PixelMemory& operator=(const PixelMemory&) = delete;
  ~PixelMemory() { Release(); }

  BYTE* get() const { return bytes_; }
  explicit operator bool() const { return bytes_ != nullptr; }

 private:
  void Release();
  BYTE* bytes_ = nullptr;
  size_t size_ = 0;
  bool kept_ = false;  // of a size whose blocks are kept when freed
};

// A device bitmap (CreateBitmap, CreateCompatibleBitmap) or a DIB section.
//  - width and height are the picture's size in pixels, both at least 1.
//  - stride is the positive byte distance between memory rows: rows of device
//    bitmaps are padded to 2 bytes, rows of DIB sections to 4 bytes.
//  - memory row r is picture row r (TopDown) or height - 1 - r (BottomUp); the
//    first memory row starts at bits(), for both orders.
//  - the pixel memory belongs to the bitmap and lives as long as it; a DIB
//    section's bits() is the pointer that CreateDIBSection hands out.
struct Bitmap final : GdiObject {
  Bitmap() : GdiObject(ObjectKind::Bitmap) {}

  SelectionSlot Slot() const override { return SelectionSlot::Bitmap; }
  DWORD ObjectType() const override { return OBJ_BITMAP; }
  int FillObjectInfo(int size, void* buffer) const override;

  BYTE* bits() const { return memory.get(); }
  BYTE* MemoryRow(int32_t row) const { return bits() + static_cast<ptrdiff_t>(row) * stride; }
  // Picture row y counted from the top.
  BYTE* PictureRow(int32_t y) const { return MemoryRow(rowOrder == RowOrder::TopDown ? y : height - 1 - y); }

  PixelFormat format = PixelFormat::Mono1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  RowOrder rowOrder = RowOrder::TopDown;
  bool isDibSection = false;
  // DIB sections: the header they were made from, biHeight keeping its sign and
  // biSizeImage filled in.
  BITMAPINFOHEADER dibHeader = {};
  PixelMemory memory;
  // The memory DC the bitmap is selected into, or null. A bitmap other than a
  // stock one is in at most one DC. Guarded by GdiMutex().
  const void* selectedInto = nullptr;
};

// Largest pixel memory one bitmap may have: more than the device has.
inline constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

// A new bitmap with zeroed pixel memory, or null with *error set to
// ERROR_INVALID_PARAMETER (size not positive, or its byte count does not fit 32
// bits) or ERROR_NOT_ENOUGH_MEMORY.
std::shared_ptr<Bitmap> MakeBitmap(PixelFormat format, int32_t width, int32_t height, RowOrder order, bool dibSection,
                                   DWORD* error);
// Puts a new bitmap in the handle table; null (ERROR_NOT_ENOUGH_MEMORY) when full.
HBITMAP PublishBitmap(std::shared_ptr<Bitmap> bitmap);

// The 1 x 1 monochrome bitmap that every new memory DC holds.
HBITMAP StockBitmapHandle();

// ---- Device contexts --------------------------------------------------------

enum class DcKind : uint8_t {
  Memory,  // CreateCompatibleDC: draws into its selected bitmap
  Window,  // a window's DC on the screen (made by the window manager)
};

struct Selection {
  HGDIOBJ handle = nullptr;
  std::shared_ptr<GdiObject> object;
};

// A DC keeps its selected objects alive and names them by the handles they were
// selected with. Drawing state of the screen side (colours, modes, clipping)
// belongs here too.
struct DeviceContext : Object {
  explicit DeviceContext(DcKind dcKind) : Object(ObjectKind::DeviceContext), dcKind(dcKind) {}

  const DcKind dcKind;
  // The format of the device the DC is compatible with.
  PixelFormat deviceFormat = kScreenFormat;
  // Guarded by GdiMutex().
  std::array<Selection, kSelectionSlots> selected;

  Selection& In(SelectionSlot slot) { return selected[static_cast<size_t>(slot)]; }
  // The bitmap a memory DC draws into, kept alive for the caller.
  std::shared_ptr<Bitmap> SelectedBitmap();

  // Text drawing state (SetTextColor, SetBkColor, SetBkMode). Guarded by GdiMutex().
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

std::shared_ptr<DeviceContext> LookupDc(const void* handle);

// Selection under GdiMutex(): puts `object` (named by `handle`) into its slot of
// `dc` (named by `dcHandle`) and returns the handle it replaced; null with *error
// set when the object cannot go there.
HGDIOBJ SelectLocked(DeviceContext& dc, const void* dcHandle, HGDIOBJ handle, const std::shared_ptr<GdiObject>& object,
                     DWORD* error);
// Lets go of every selected object, as a DC does when it is deleted.
void DeselectAllLocked(DeviceContext& dc);
// Selects the objects a new DC starts with.
void SelectDefaultsLocked(DeviceContext& dc, const void* dcHandle);

}  // namespace ce::gdi
