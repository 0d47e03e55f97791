// What the automation needs to know of a combo box's open list: where its
// entries and scroll arrows are on the screen.
#pragma once

#include <windows.h>

namespace ce::dialogs {

struct ComboListLayout {
  HWND list = nullptr;   // null when the list is closed
  int first = 0;         // the first entry shown
  int shown = 0;         // how many entries the list shows at once
  int count = 0;         // entries in all
  RECT entries{};        // the entries' area on the screen; entry i (first <= i < first+shown) is a row of it
  int rowHeight = 1;
  bool scrollBar = false;
  RECT upArrow{};        // on the screen, when there is a scroll bar
  RECT downArrow{};
};

// The layout of a combo box's list; false when the window is no combo box.
bool GetComboListLayout(HWND combo, ComboListLayout* layout);

}  // namespace ce::dialogs
