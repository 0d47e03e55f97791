#include "options/options_applet.h"

#include <SDL.h>
#include <ceemu.h>
#include <ceemu_dialogs.h>
#include <nlohmann/json.hpp>
#include <todaycmn.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "settings/options_dialog.h"
#include "today/device_setup.h"
#include "today/live_window.h"
#include "today/snapshot.h"
#include "today/today_items.h"

std::string DefaultOptionsItem() { return CeUtf16ToUtf8(kClockItemName); }

namespace {

// The clock item's options dialog, as the item numbers its controls; the dialog
// resource and the entry point are the Today contract's.
constexpr int kClockFileList = IDC_CLOCK_FILE;
constexpr int kCancelButton = IDC_CANCEL_BUTTON;
constexpr int kLeft = IDC_ALIGN_LEFT;
constexpr int kCenter = IDC_ALIGN_CENTER;
constexpr int kRight = IDC_ALIGN_RIGHT;
constexpr int kSecondHand = IDC_SHOW_SECOND_HAND;
constexpr int kMargin = IDC_MARGIN;
constexpr int kMarginValue = IDC_MARGIN_VALUE;
// The dialog result of the Cancel button.
constexpr INT_PTR kOptionsCancelResult = kOptionsCancelled;

struct ClickName {
  const char* name;
  int control;
};
constexpr ClickName kClickNames[] = {
    {"left", kLeft}, {"center", kCenter}, {"right", kRight}, {"margin", kMargin}, {"seconds", kSecondHand}};

const char* CheckName(int check) {
  switch (check) {
    case BST_CHECKED:
      return "ticked";
    case BST_UNCHECKED:
      return "unticked";
    default:
      return "indeterminate";
  }
}

nlohmann::json DescribeControls(HWND dialog) {
  nlohmann::json controls = nlohmann::json::array();
  for (const CeControlInfo& control : CeDescribeDialog(dialog)) {
    nlohmann::json entry = {{"id", control.id},
                            {"class", CeUtf16ToUtf8(control.className)},
                            {"text", CeUtf16ToUtf8(control.text)},
                            {"enabled", control.enabled},
                            {"visible", control.visible}};
    if (control.check >= 0) entry["checked"] = control.check == BST_CHECKED;
    if (!control.entries.empty() || control.className == u"COMBOBOX") {
      nlohmann::json entries = nlohmann::json::array();
      for (const std::u16string& text : control.entries) entries.push_back(CeUtf16ToUtf8(text));
      entry["entries"] = entries;
      entry["selection"] = control.selection;
    }
    controls.push_back(entry);
  }
  return controls;
}

void PrintControlsAsText(HWND dialog) {
  for (const CeControlInfo& control : CeDescribeDialog(dialog)) {
    std::string text = CeUtf16ToUtf8(control.text);
    std::printf("%5d %-9s %-8s \"%s\"", control.id, CeUtf16ToUtf8(control.className).c_str(),
                control.enabled ? "enabled" : "disabled", text.c_str());
    if (control.check >= 0) std::printf(" %s", CheckName(control.check));
    if (control.className == u"COMBOBOX") {
      std::printf(" entries:");
      for (size_t i = 0; i < control.entries.size(); ++i)
        std::printf(" %s%s", static_cast<int>(i) == control.selection ? "*" : "",
                    CeUtf16ToUtf8(control.entries[i]).c_str());
    }
    std::printf("\n");
  }
}

// The margin field gets exactly the given text: what it holds is cleared first, as
// a user would with the backspace key; the field itself keeps only digits.
CeActionResult TypeMargin(HWND dialog, const std::string& text) {
  CeControlInfo field;
  std::string reason;
  if (!CeDescribeControl(dialog, kMarginValue, &field, &reason)) return {false, reason};
  std::u16string keys(field.text.size() + 8, u'\b');
  keys += CeUtf8ToUtf16(text);
  return CeTypeText(dialog, kMarginValue, keys);
}

CeActionResult Perform(HWND dialog, const OptionsAction& action) {
  switch (action.kind) {
    case OptionsAction::Kind::Pick:
      return CePickComboEntry(dialog, kClockFileList, CeUtf8ToUtf16(action.argument));
    case OptionsAction::Kind::Click: {
      int control = ControlForClickName(action.argument);
      if (control == 0) return {false, "no control called \"" + action.argument + "\""};
      return CeClickControl(dialog, control);
    }
    case OptionsAction::Kind::Margin:
      return TypeMargin(dialog, action.argument);
    case OptionsAction::Kind::Done:
      return CePressDone(dialog);
    case OptionsAction::Kind::Cancel:
      return CeClickControl(dialog, kCancelButton);
  }
  return {false, "unknown action"};
}

std::string ActionName(const OptionsAction& action) {
  switch (action.kind) {
    case OptionsAction::Kind::Pick:
      return "--pick " + action.argument;
    case OptionsAction::Kind::Click:
      return "--click " + action.argument;
    case OptionsAction::Kind::Margin:
      return "--margin " + action.argument;
    case OptionsAction::Kind::Done:
      return "--done";
    case OptionsAction::Kind::Cancel:
      return "--cancel";
  }
  return "";
}

// The device screen in an SDL window while the dialog's modal loop runs: a timer
// of the dialog polls the window's events, turns them into stylus taps and keys,
// and shows the screen. Closing the window cancels the dialog.
struct LiveWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int scale = 2;
};
LiveWindow live;
constexpr UINT_PTR kLiveTimer = 0x5D1;

void CALLBACK OnLiveFrame(HWND dialog, UINT, UINT_PTR, DWORD) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {
      // A closed window (or SIGTERM from the Today screen) is Cancel, and ends a
      // message box that is open too: WM_QUIT ends every modal loop.
      EndDialog(dialog, kOptionsCancelResult);
      PostQuitMessage(0);
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) CeStylusDown(event.button.x / live.scale, event.button.y / live.scale);
    if (event.type == SDL_MOUSEBUTTONUP) CeStylusUp(event.button.x / live.scale, event.button.y / live.scale);
    if (event.type == SDL_TEXTINPUT)
      for (char16_t c : CeUtf8ToUtf16(event.text.text)) CeKeyPress(0, c);
    if (event.type == SDL_KEYDOWN) {
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          CeKeyPress(VK_BACK, u'\b');
          break;
        case SDLK_TAB:
          CeKeyPress(VK_TAB, u'\t');
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          CeKeyPress(VK_RETURN, u'\r');
          break;
        default:
          break;
      }
    }
  }
  CeScreenImage screen = CeCaptureScreen();
  SDL_UpdateTexture(live.texture, nullptr, screen.pixels.data(), screen.width * 2);
  SDL_RenderClear(live.renderer);
  SDL_RenderCopy(live.renderer, live.texture, nullptr, nullptr);
  SDL_RenderPresent(live.renderer);
}

void StopLive() {
  if (live.texture) SDL_DestroyTexture(live.texture);
  if (live.renderer) SDL_DestroyRenderer(live.renderer);
  if (live.window) SDL_DestroyWindow(live.window);
  if (live.window) SDL_Quit();
  live = LiveWindow{};
}

bool StartLive(HWND dialog, int scale, std::string* error) {
  if (InitDisplayVideo() != 0) {
    *error = std::string("cannot open a display: ") + SDL_GetError();
    return false;
  }
  CeScreenImage screen = CeCaptureScreen();
  live.scale = scale > 0 ? scale : WindowScaleForScreen(screen.width, screen.height);
  live.window = SDL_CreateWindow("Options - emulated device", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 screen.width * scale, screen.height * scale, SDL_WINDOW_SHOWN);
  if (live.window) live.renderer = SDL_CreateRenderer(live.window, -1, 0);
  if (live.renderer)
    live.texture = SDL_CreateTexture(live.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                     screen.width, screen.height);
  if (live.texture == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    StopLive();
    return false;
  }
  SDL_StartTextInput();
  SetTimer(dialog, kLiveTimer, 30, OnLiveFrame);
  return true;
}

}  // namespace

int ControlForClickName(const std::string& name) {
  for (const ClickName& click : kClickNames)
    if (name == click.name) return click.control;
  return 0;
}

OptionsOutcome RunOptionsApplet(const OptionsRequest& request) {
  OptionsOutcome outcome;
  std::u16string wanted = CeUtf8ToUtf16(request.itemName);
  std::u16string dllPath;
  for (const TodayItemEntry& entry : ReadTodayItems())
    if (entry.name == wanted) dllPath = entry.dllPath;
  if (dllPath.empty()) {
    outcome.error = "no Today item \"" + request.itemName + "\" with a DLL value in the device registry";
    return outcome;
  }
  HMODULE module = LoadLibraryW(dllPath.c_str());
  if (module == nullptr) {
    outcome.error = "cannot load " + CeUtf16ToUtf8(dllPath) + " (error " + std::to_string(GetLastError()) + ")";
    return outcome;
  }
  auto procedure = reinterpret_cast<DLGPROC>(
      reinterpret_cast<void (*)()>(GetProcAddressW(module, MAKEINTRESOURCEW(TODAY_ORDINAL_OPTIONS))));
  if (procedure == nullptr) {
    FreeLibrary(module);
    outcome.error = CeUtf16ToUtf8(dllPath) + " has no options dialog (no entry point " +
                    std::to_string(TODAY_ORDINAL_OPTIONS) + ")";
    return outcome;
  }

  nlohmann::json report;
  std::string scriptError;
  bool endedByApplet = false;
  CeClearMessageBoxLog();
  CeSetMessageBoxAutomation([](const std::u16string&, const std::u16string&, UINT) { return IDOK; });
  CeSetDialogAutomation([&](HWND dialog) {
    CePumpMessages();
    if (!request.snapshotPath.empty()) {
      std::string problem = WriteScreenSnapshot(request.snapshotPath);
      if (!problem.empty()) scriptError = problem;
      else if (request.json) report["snapshot"] = request.snapshotPath;
      else std::printf("snapshot: %s\n", request.snapshotPath.c_str());
    }
    if (request.show) {
      if (request.json) report["controls"] = DescribeControls(dialog);
      else PrintControlsAsText(dialog);
    }
    // Done and Cancel end the dialog (its window goes once the modal loop sees it).
    bool ended = false;
    for (const OptionsAction& action : request.actions) {
      if (!scriptError.empty() || ended) break;
      CeActionResult performed = Perform(dialog, action);
      if (!performed) scriptError = ActionName(action) + ": " + performed.reason;
      ended = performed && (action.kind == OptionsAction::Kind::Done || action.kind == OptionsAction::Kind::Cancel);
    }
    if (ended) return;
    // Live, message boxes show and wait for the user, as on the device.
    if (request.live && scriptError.empty()) CeSetMessageBoxAutomation({});
    if (request.live && scriptError.empty() && StartLive(dialog, request.scale, &scriptError)) return;
    // A script that stops early, or never says Done or Cancel, ends the dialog as
    // Cancel does: nothing is stored.
    endedByApplet = true;
    EndDialog(dialog, kOptionsCancelResult);
  });

  outcome.result = DialogBoxParamW(module, MAKEINTRESOURCEW(TODAY_OPTIONS_DIALOG_RESOURCE), nullptr, procedure, 0);
  CeSetDialogAutomation({});
  CeSetMessageBoxAutomation({});
  StopLive();

  nlohmann::json boxes = nlohmann::json::array();
  for (const CeMessageBoxRecord& box : CeMessageBoxLog()) {
    if (box.icon == MB_ICONHAND && outcome.itemError.empty()) outcome.itemError = CeUtf16ToUtf8(box.text);
    if (request.json)
      boxes.push_back({{"text", CeUtf16ToUtf8(box.text)}, {"caption", CeUtf16ToUtf8(box.caption)}, {"icon", box.icon}});
    else
      std::printf("message box: %s\n", CeUtf16ToUtf8(box.text).c_str());
  }
  FreeLibrary(module);

  if (outcome.result == -1) {
    outcome.error = "the dialog could not be shown (error " + std::to_string(GetLastError()) + ")";
    return outcome;
  }
  if (request.json) {
    report["messageBoxes"] = boxes;
    report["result"] = outcome.result;
    if (!outcome.itemError.empty()) report["itemError"] = outcome.itemError;
    if (!scriptError.empty()) report["error"] = scriptError;
    std::cout << report.dump(2) << "\n";
  } else {
    std::printf("dialog result: %lld (%s)\n", outcome.result,
                outcome.result == IDOK ? "Done" : outcome.result == kOptionsCancelResult ? "Cancel" : "other");
  }
  outcome.error = scriptError;
  outcome.ok = scriptError.empty();
  outcome.cancelled = outcome.result == kOptionsCancelResult && !endedByApplet;
  return outcome;
}
