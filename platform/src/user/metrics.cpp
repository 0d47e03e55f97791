// GetSystemMetrics: the screen's size as it is now (it turns), and the sizes the
// frame is drawn with.
#include "user/window_manager.h"

using namespace ce::user;

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: {
      RECT screen = ScreenRect();
      return screen.right - screen.left;
    }
    case SM_CYSCREEN: {
      RECT screen = ScreenRect();
      return screen.bottom - screen.top;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBarWidth;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrameWidth;
    default:
      return 0;
  }
}
