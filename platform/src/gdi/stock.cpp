// Stock objects: made once, never deleted, in any number of DCs at a time.
#include <cstring>

#include "gdi/drawing_objects.h"
#include "gdi/font.h"

namespace ce::gdi {
namespace {

template <typename T>
HGDIOBJ Publish(std::shared_ptr<T> object) {
  object->stock = true;
  return HandleTable::Instance().Insert(std::move(object));
}

HGDIOBJ StockBrush(bool hollow, COLORREF color) {
  auto brush = std::make_shared<Brush>();
  brush->hollow = hollow;
  brush->color = color;
  return Publish(std::move(brush));
}

HGDIOBJ StockPen(bool null, COLORREF color) {
  auto pen = std::make_shared<Pen>();
  pen->null = null;
  pen->color = color;
  return Publish(std::move(pen));
}

HGDIOBJ StockFont(LONG height) {
  auto font = std::make_shared<Font>();
  font->logFont = DefaultLogFont(height);
  return Publish(std::move(font));
}

struct StockTable {
  // Indices of GetStockObject; the gaps are objects the device does not offer.
  HGDIOBJ objects[DEFAULT_GUI_FONT + 1] = {};

  StockTable() {
    objects[WHITE_BRUSH] = StockBrush(false, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = StockBrush(false, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = StockBrush(false, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = StockBrush(false, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = StockBrush(false, RGB(0, 0, 0));
    objects[NULL_BRUSH] = StockBrush(true, 0);
    objects[WHITE_PEN] = StockPen(false, RGB(255, 255, 255));
    objects[BLACK_PEN] = StockPen(false, RGB(0, 0, 0));
    objects[NULL_PEN] = StockPen(true, 0);
    objects[SYSTEM_FONT] = StockFont(kSystemFontHeight);
    objects[DEFAULT_GUI_FONT] = StockFont(kGuiFontHeight);
  }
};

const StockTable& Stock() {
  static const StockTable* table = new StockTable();  // never destroyed: used during exit
  return *table;
}

}  // namespace

HGDIOBJ StockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return Stock().objects[index];
}

std::shared_ptr<Font> SystemFont() {
  return LookupHandle<Font>(StockObject(SYSTEM_FONT), ObjectKind::Font);
}

std::shared_ptr<Brush> LookupBrush(const void* handle) {
  return LookupHandle<Brush>(handle, ObjectKind::Brush);
}

void SelectStockDrawingObjectsLocked(DeviceContext& dc, const void* dcHandle) {
  for (int index : {WHITE_BRUSH, BLACK_PEN, SYSTEM_FONT}) {
    HGDIOBJ handle = StockObject(index);
    std::shared_ptr<GdiObject> object = LookupGdiObject(handle);
    DWORD error = 0;
    if (object) SelectLocked(dc, dcHandle, handle, object, &error);
  }
}

namespace {

// GetObjectW: the size of the description with no buffer; otherwise the
// description, or 0 with ERROR_INVALID_PARAMETER when the buffer is too small.
template <typename T>
int DescribeAs(const T& description, int size, void* buffer) {
  if (buffer == nullptr) return static_cast<int>(sizeof(T));
  if (size < static_cast<int>(sizeof(T))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, &description, sizeof(T));
  return static_cast<int>(sizeof(T));
}

}  // namespace

int Brush::FillObjectInfo(int size, void* buffer) const {
  LOGBRUSH description = {};
  description.lbStyle = hollow ? BS_NULL : BS_SOLID;
  description.lbColor = hollow ? 0 : color;
  return DescribeAs(description, size, buffer);
}

int Pen::FillObjectInfo(int size, void* buffer) const {
  LOGPEN description = {};
  description.lopnStyle = null ? PS_NULL : PS_SOLID;
  description.lopnWidth = POINT{1, 0};
  description.lopnColor = null ? 0 : color;
  return DescribeAs(description, size, buffer);
}

int Font::FillObjectInfo(int size, void* buffer) const { return DescribeAs(logFont, size, buffer); }

}  // namespace ce::gdi

using namespace ce::gdi;

HGDIOBJ GetStockObject(int index) {
  HGDIOBJ object = StockObject(index);
  if (!object) SetLastError(ERROR_INVALID_PARAMETER);
  return object;
}
