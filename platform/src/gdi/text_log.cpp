#include "gdi/text_log.h"

#include <ceemu.h>
#include <ceemu_display.h>

#include <atomic>
#include <mutex>

namespace ce::gdi {
namespace {

std::atomic<bool> g_enabled{false};

struct Log {
  std::mutex mutex;
  std::vector<std::u16string> entries;
};

Log& TheLog() {
  static Log* log = new Log();  // never destroyed: text may be drawn during exit
  return *log;
}

}  // namespace

void LogDrawnText(const WCHAR* text, size_t count) {
  if (!g_enabled.load(std::memory_order_relaxed)) return;
  Log& log = TheLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  if (g_enabled.load(std::memory_order_relaxed)) log.entries.emplace_back(text, count);
}

}  // namespace ce::gdi

using namespace ce::gdi;

void CeEnableTextLog(BOOL enable) { g_enabled.store(enable != FALSE); }

std::vector<std::u16string> CeTextLog() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  return log.entries;
}

void CeClearTextLog(void) {
  Log& log = TheLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.entries.clear();
}
