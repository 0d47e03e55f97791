// When the screen turns or changes size its picture is gone: every shown window
// is painted again, and every top-level window is told with WM_SIZE (on its own
// thread, without waiting for it) so that it can lay itself out for the new screen.
#include "gdi/screen.h"
#include "user/window_manager.h"

namespace ce::user {

namespace {

void ScreenChanged(int width, int height) {
  std::vector<std::pair<HWND, LPARAM>> told;
  {
    RECT screen;
    Guard lock = LockWithScreen(&screen);
    for (Window* window : AllWindows())
      if (IsShown(*window)) InvalidateAllLocked(*window);
    for (const auto& top : St().topLevel) {
      RECT client = ClientSize(*top);
      told.emplace_back(top->handle, MAKELPARAM(client.right, client.bottom));
    }
  }
  for (const auto& [window, size] : told) NotifyWindow(window, WM_SIZE, SIZE_RESTORED, size);
}

}  // namespace

void EnsureScreenListener() {
  static std::once_flag once;
  std::call_once(once, [] { ce::gdi::SetScreenChangeListener(&ScreenChanged); });
}

}  // namespace ce::user
