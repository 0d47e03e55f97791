// Brushes, pens and fonts: the objects a DC draws with, and the stock ones every
// DC starts with.
#pragma once

#include <windows.h>

#include <memory>

#include "gdi/gdi_objects.h"

namespace ce::gdi {

struct Brush final : GdiObject {
  Brush() : GdiObject(ObjectKind::Brush) {}
  SelectionSlot Slot() const override { return SelectionSlot::Brush; }
  DWORD ObjectType() const override { return OBJ_BRUSH; }
  int FillObjectInfo(int size, void* buffer) const override;

  bool hollow = false;  // NULL_BRUSH: fills draw nothing
  COLORREF color = 0;   // low 24 bits
};

// Only stock pens exist: the platform's programs here draw no lines.
struct Pen final : GdiObject {
  Pen() : GdiObject(ObjectKind::Pen) {}
  SelectionSlot Slot() const override { return SelectionSlot::Pen; }
  DWORD ObjectType() const override { return OBJ_PEN; }
  int FillObjectInfo(int size, void* buffer) const override;

  bool null = false;
  COLORREF color = 0;
};

// A logical font: what was asked for. The face that renders it is found when
// text is first measured or drawn (font.h).
struct Font final : GdiObject {
  Font() : GdiObject(ObjectKind::Font) {}
  SelectionSlot Slot() const override { return SelectionSlot::Font; }
  DWORD ObjectType() const override { return OBJ_FONT; }
  int FillObjectInfo(int size, void* buffer) const override;

  LOGFONTW logFont = {};
};

std::shared_ptr<Brush> LookupBrush(const void* handle);

// A stock object by its GetStockObject index, or null for an index that has none.
HGDIOBJ StockObject(int index);
// The font that text is drawn in when a DC holds none.
std::shared_ptr<Font> SystemFont();

// Puts the stock brush, pen and font into a new DC (WHITE_BRUSH, BLACK_PEN,
// SYSTEM_FONT), so that SelectObject hands them back when a program selects its
// own. GdiMutex() held.
void SelectStockDrawingObjectsLocked(DeviceContext& dc, const void* dcHandle);

}  // namespace ce::gdi
