// GetSystemMetrics: the screen's size as it is now (it turns), and the sizes the
// frame is drawn with, which grow with the screen's dots per inch.
#include <ceemu.h>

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
      return CeScaleForDpi(kScrollBarWidth);
    case SM_CYCAPTION:
      return CeScaleForDpi(kCaptionHeight);
    case SM_CXBORDER:
    case SM_CYBORDER:
      return CeScaleForDpi(kBorderWidth);
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return CeScaleForDpi(kDialogFrameWidth);
    default:
      return 0;
  }
}
