// Lookups, selection and the stock bitmap, shared by every graphics call.
#include "gdi/gdi_objects.h"

#include "gdi/drawing_objects.h"

namespace ce::gdi {

std::mutex& GdiMutex() {
  static std::mutex* mutex = new std::mutex();  // never destroyed: used during exit
  return *mutex;
}

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Mono1:
      return 1;
    case PixelFormat::Rgb565:
      return 16;
    case PixelFormat::Bgra32:
      return 32;
  }
  return 0;
}

bool FormatFromBits(int bitsPerPixel, PixelFormat* format) {
  switch (bitsPerPixel) {
    case 1:
      *format = PixelFormat::Mono1;
      return true;
    case 16:
      *format = PixelFormat::Rgb565;
      return true;
    case 32:
      *format = PixelFormat::Bgra32;
      return true;
    default:
      return false;
  }
}

std::shared_ptr<GdiObject> LookupGdiObject(const void* handle) {
  std::shared_ptr<Object> object = HandleTable::Instance().LookupAny(handle);
  if (!object) return nullptr;
  switch (object->kind) {
    case ObjectKind::Bitmap:
    case ObjectKind::Brush:
    case ObjectKind::Font:
    case ObjectKind::Pen:
      return std::static_pointer_cast<GdiObject>(object);
    default:
      return nullptr;
  }
}

std::shared_ptr<DeviceContext> LookupDc(const void* handle) {
  return LookupHandle<DeviceContext>(handle, ObjectKind::DeviceContext);
}

std::shared_ptr<Bitmap> DeviceContext::SelectedBitmap() {
  std::lock_guard<std::mutex> lock(GdiMutex());
  return std::static_pointer_cast<Bitmap>(In(SelectionSlot::Bitmap).object);
}

HBITMAP StockBitmapHandle() {
  static HBITMAP handle = [] {
    DWORD error = 0;
    std::shared_ptr<Bitmap> bitmap = MakeBitmap(PixelFormat::Mono1, 1, 1, RowOrder::TopDown, false, &error);
    bitmap->stock = true;
    return PublishBitmap(std::move(bitmap));
  }();
  return handle;
}

namespace {

void Release(Selection& selection) {
  if (!selection.object) return;
  --selection.object->selectionCount;
  if (selection.object->Slot() == SelectionSlot::Bitmap) static_cast<Bitmap&>(*selection.object).selectedInto = nullptr;
  selection = Selection{};
}

}  // namespace

HGDIOBJ SelectLocked(DeviceContext& dc, const void* dcHandle, HGDIOBJ handle, const std::shared_ptr<GdiObject>& object,
                     DWORD* error) {
  Selection& slot = dc.In(object->Slot());
  if (slot.object == object) return slot.handle;  // already there: nothing changes

  if (object->Slot() == SelectionSlot::Bitmap) {
    // Only a memory DC draws into a bitmap of its own.
    if (dc.dcKind != DcKind::Memory) {
      *error = ERROR_INVALID_PARAMETER;
      return nullptr;
    }
    auto& bitmap = static_cast<Bitmap&>(*object);
    if (!bitmap.stock && bitmap.selectedInto != nullptr) {
      *error = ERROR_INVALID_PARAMETER;  // one DC at a time
      return nullptr;
    }
  }

  HGDIOBJ previous = slot.handle;
  Release(slot);
  slot.handle = handle;
  slot.object = object;
  ++object->selectionCount;
  if (object->Slot() == SelectionSlot::Bitmap && !object->stock) static_cast<Bitmap&>(*object).selectedInto = dcHandle;
  return previous;
}

void DeselectAllLocked(DeviceContext& dc) {
  for (Selection& selection : dc.selected) Release(selection);
}

void SelectDefaultsLocked(DeviceContext& dc, const void* dcHandle) {
  if (dc.dcKind == DcKind::Memory) {
    HBITMAP stock = StockBitmapHandle();
    DWORD error = 0;
    SelectLocked(dc, dcHandle, reinterpret_cast<HGDIOBJ>(stock), LookupGdiObject(stock), &error);
  }
  SelectStockDrawingObjectsLocked(dc, dcHandle);
}

}  // namespace ce::gdi
