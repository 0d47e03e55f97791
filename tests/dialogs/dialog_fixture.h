// A fixture for the dialog tests: a 240 x 320 screen, no scripts left from other
// tests, a dialog procedure that records what it is sent, and modeless dialogs
// that go away with the test.
#pragma once

#include <ceemu.h>
#include <ceemu_dialogs.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/template_writer.h"

namespace dlgtest {

struct Sent {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the recording procedure saw, and what it should answer.
struct Recorder {
  std::vector<Sent> sent;
  // Called for every message before it is recorded as answered; its result is the
  // procedure's. Default: TRUE for WM_INITDIALOG, FALSE otherwise.
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> answer;

  std::vector<UINT> Messages(std::initializer_list<UINT> kinds) const {
    std::vector<UINT> found;
    for (const Sent& s : sent)
      for (UINT kind : kinds)
        if (s.message == kind) found.push_back(s.message);
    return found;
  }
  std::vector<Sent> Of(UINT message) const {
    std::vector<Sent> found;
    for (const Sent& s : sent)
      if (s.message == message) found.push_back(s);
    return found;
  }
  // WM_COMMAND ids and codes, in order.
  std::vector<std::pair<WORD, WORD>> Commands() const {
    std::vector<std::pair<WORD, WORD>> found;
    for (const Sent& s : Of(WM_COMMAND)) found.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
    return found;
  }
};

inline Recorder* g_recorder = nullptr;

inline INT_PTR CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_recorder == nullptr) return FALSE;
  g_recorder->sent.push_back({window, message, wParam, lParam});
  if (g_recorder->answer) return g_recorder->answer(window, message, wParam, lParam);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CeSetScreenSize(240, 320);
    CeSetDialogAutomation(nullptr);
    CeSetMessageBoxAutomation(nullptr);
    CeClearMessageBoxLog();
    g_recorder = &recorder_;
  }
  void TearDown() override {
    for (HWND window : windows_)
      if (IsWindow(window)) DestroyWindow(window);
    CePumpMessages();
    CeSetDialogAutomation(nullptr);
    CeSetMessageBoxAutomation(nullptr);
    g_recorder = nullptr;
  }

  // A modeless dialog of the template, shown, with the recording procedure.
  HWND Modeless(const std::vector<BYTE>& bytes, HWND parent = nullptr, LPARAM param = 0) {
    HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), parent,
                                             RecordingProc, param);
    if (dialog != nullptr) {
      windows_.push_back(dialog);
      ShowWindow(dialog, SW_SHOW);
      CePumpMessages();
    }
    return dialog;
  }
  // A top-level window of the test, destroyed at its end.
  HWND TopLevel(int x = 0, int y = 0, int width = 240, int height = 320) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW description = {};
      description.lpfnWndProc = DefWindowProcW;
      description.lpszClassName = u"DialogTestOwner";
      description.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      RegisterClassW(&description);
      registered = true;
    }
    HWND window = CreateWindowExW(0, u"DialogTestOwner", u"owner", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(window);
    CePumpMessages();
    return window;
  }
  void Adopt(HWND window) { windows_.push_back(window); }

  Recorder recorder_;
  std::vector<HWND> windows_;
};

// Templates of a few controls, in a dialog with the options dialog's font.
struct Control {
  WORD atom;
  WORD id;
  std::u16string text;
  DWORD style;
  short x, y, cx, cy;
};

inline std::vector<BYTE> DialogOf(const std::vector<Control>& controls, DWORD style = WS_POPUP | WS_VISIBLE |
                                                                                      WS_CAPTION | DS_SETFONT,
                                  short cx = 156, short cy = 177, std::u16string_view title = u"Test") {
  TemplateWriter writer;
  writer.Header(style, static_cast<WORD>(controls.size()), 0, 0, cx, cy).Word(0).Word(0).String(title);
  if (style & DS_SETFONT) writer.Word(8).String(u"MS Shell Dlg");
  for (const Control& c : controls) {
    writer.Item(c.style, c.x, c.y, c.cx, c.cy, c.id).Ordinal(c.atom).String(c.text).Data({});
  }
  return writer.bytes();
}

}  // namespace dlgtest
