// How many graphics objects are alive, and how many deletions named nothing, so
// that tests can show that a program frees what it made exactly once.
#include "gdi/gdi_statistics.h"

#include <ceemu.h>
#include <ceemu_display.h>

#include <atomic>

#include "gdi/gdi_objects.h"

namespace ce::gdi {
namespace {

std::atomic<unsigned> g_refusedDeleteDC{0};
std::atomic<unsigned> g_refusedDeleteObject{0};

// Live handles of a kind, stock objects left out: they are made once and never freed.
unsigned CountLive(ObjectKind kind) {
  unsigned count = 0;
  for (const auto& entry : HandleTable::Instance().All(kind)) {
    if (kind != ObjectKind::DeviceContext && static_cast<const GdiObject&>(*entry.second).stock) continue;
    ++count;
  }
  return count;
}

}  // namespace

void CountRefusedDeleteDC() { g_refusedDeleteDC.fetch_add(1, std::memory_order_relaxed); }
void CountRefusedDeleteObject() { g_refusedDeleteObject.fetch_add(1, std::memory_order_relaxed); }

}  // namespace ce::gdi

using namespace ce;
using namespace ce::gdi;

CeGdiStats CeGdiStatistics() {
  CeGdiStats stats;
  for (const auto& entry : HandleTable::Instance().All(ObjectKind::DeviceContext)) {
    if (static_cast<const DeviceContext&>(*entry.second).dcKind == DcKind::Memory)
      ++stats.memoryDcs;
    else
      ++stats.windowDcs;
  }
  stats.dcs = stats.memoryDcs + stats.windowDcs;
  stats.bitmaps = CountLive(ObjectKind::Bitmap);
  stats.brushes = CountLive(ObjectKind::Brush);
  stats.fonts = CountLive(ObjectKind::Font);
  stats.pens = CountLive(ObjectKind::Pen);
  stats.refusedDeleteDC = g_refusedDeleteDC.load(std::memory_order_relaxed);
  stats.refusedDeleteObject = g_refusedDeleteObject.load(std::memory_order_relaxed);
  return stats;
}

void CeResetGdiStatistics(void) {
  g_refusedDeleteDC.store(0, std::memory_order_relaxed);
  g_refusedDeleteObject.store(0, std::memory_order_relaxed);
}
