// Counts of the messages delivered to each window, for tests.
#include <ceemu.h>

#include <map>
#include <mutex>
#include <utility>

#include "user/window_manager.h"

namespace ce::user {

namespace {

struct Counts {
  std::mutex mutex;
  std::map<std::pair<HWND, UINT>, unsigned> byWindowAndMessage;
};

Counts& TheCounts() {
  static Counts* counts = new Counts();
  return *counts;
}

}  // namespace

void CountMessage(HWND window, UINT message) {
  Counts& counts = TheCounts();
  std::lock_guard<std::mutex> lock(counts.mutex);
  ++counts.byWindowAndMessage[{window, message}];
}

}  // namespace ce::user

unsigned CeMessageCount(HWND window, UINT message) {
  auto& counts = ce::user::TheCounts();
  std::lock_guard<std::mutex> lock(counts.mutex);
  auto found = counts.byWindowAndMessage.find({window, message});
  return found == counts.byWindowAndMessage.end() ? 0 : found->second;
}

void CeResetMessageCounts() {
  auto& counts = ce::user::TheCounts();
  std::lock_guard<std::mutex> lock(counts.mutex);
  counts.byWindowAndMessage.clear();
}
