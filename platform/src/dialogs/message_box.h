// The records of the message boxes on show, for their procedure and automation.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace ce::dialogs {

struct MessageBoxInfo {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;  // as shown
  UINT type = 0;
  std::vector<int> buttons;  // ids, left to right
  int dismissResult = IDOK;  // what closing the box without a button answers
  bool closable = true;      // Yes/No boxes can only be answered
  std::string note;          // set by automation when the script's answer was not taken
};

std::shared_ptr<MessageBoxInfo> FindMessageBox(HWND box);

// Records a dismissed box for CeMessageBoxLog (automation.cpp).
void RecordMessageBox(const MessageBoxInfo& info, int result);

}  // namespace ce::dialogs
