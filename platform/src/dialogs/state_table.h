// Per-window state of the dialog manager's windows, kept beside the window
// manager's records: a handler holds its window's state by a shared pointer for
// as long as it runs, so a window destroyed from inside its own handler (a
// notification that ends the dialog) never leaves the handler on freed memory.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

namespace ce::dialogs {

template <typename State>
class StateTable {
 public:
  std::shared_ptr<State> Find(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find(window);
    return it == states_.end() ? nullptr : it->second;
  }
  void Insert(HWND window, std::shared_ptr<State> state) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Windows that went away without their last message (their thread ended) are
    // swept from time to time, so the table does not grow without end.
    if (++insertions_ % 64 == 0) {
      for (auto it = states_.begin(); it != states_.end();) it = IsWindow(it->first) ? std::next(it) : states_.erase(it);
    }
    states_[window] = std::move(state);
  }
  void Erase(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_.erase(window);
  }

 private:
  std::mutex mutex_;
  std::map<HWND, std::shared_ptr<State>> states_;
  unsigned insertions_ = 0;
};

}  // namespace ce::dialogs
