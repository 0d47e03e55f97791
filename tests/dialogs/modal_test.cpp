// The modal dialog: creation in the platform's order (controls first, then
// WM_INITDIALOG with the caller's parameter), the focus rule, the owner disabled
// while the dialog runs, the result that EndDialog gives, and the failures of
// DialogBoxParamW and DialogBoxIndirectParamW.
#include <cemodule.h>

#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

using ModalTest = DialogTest;

INT_PTR RunOptions(HWND owner, LPARAM param = 0) {
  std::vector<BYTE> bytes = OptionsTemplate();
  return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), owner, RecordingProc,
                                 param);
}

TEST_F(ModalTest, InitDialogComesAfterTheFontAndEveryControlWithTheCallersParameter) {
  struct Seen {
    bool visible = true;
    std::vector<HWND> controls;
    std::vector<std::u16string> texts;
    std::vector<DWORD> styles;
  } seen;
  recorder_.answer = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return FALSE;
    seen.visible = IsWindowVisible(dialog) != FALSE;
    for (const ceres::ControlSpec& item : kOptionsControls) {
      HWND control = GetDlgItem(dialog, static_cast<short>(item.id));
      seen.controls.push_back(control);
      WCHAR text[100] = {};
      GetWindowTextW(control, text, 100);
      seen.texts.push_back(text);
      seen.styles.push_back(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)));
    }
    EndDialog(dialog, 7);
    return TRUE;
  };
  EXPECT_EQ(RunOptions(nullptr, 0x1234), 7);
  // The dialog's font comes first, and WM_INITDIALOG once.
  EXPECT_EQ(recorder_.Messages({WM_SETFONT, WM_INITDIALOG}), (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
  std::vector<Sent> init = recorder_.Of(WM_INITDIALOG);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].lParam, 0x1234);
  EXPECT_FALSE(seen.visible) << "a modal dialog shows only after its initialisation";
  // Statics share the id 65535, so only those with their own id are checked by id.
  for (size_t i = 0; i < kOptionsControls.size(); ++i) {
    if (kOptionsControls[i].id == kNoId) continue;
    SCOPED_TRACE("control " + std::to_string(kOptionsControls[i].id));
    EXPECT_NE(seen.controls[i], nullptr);
    EXPECT_EQ(seen.texts[i], std::u16string(kOptionsControls[i].text));
    EXPECT_EQ(seen.styles[i], kOptionsControls[i].style);
  }
  // wParam names the first tab stop: the combo box.
  EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), seen.controls[1]);
}

TEST_F(ModalTest, EndDialogsResultIsWhatTheDialogBoxReturns) {
  const INT_PTR results[] = {0, 1, 1008, -7, 0x7FFFFFFF};
  for (INT_PTR result : results) {
    CeSetDialogAutomation([result](HWND dialog) { EndDialog(dialog, result); });
    EXPECT_EQ(RunOptions(nullptr), result);
  }
}

TEST_F(ModalTest, TheScriptRunsOnceTheDialogShowsAndTheLoopGoesOnAfterIt) {
  int scriptRuns = 0;
  bool visibleInScript = false;
  HWND focusInScript = nullptr;
  HWND combo = nullptr;
  HWND scripted = nullptr;
  CeSetDialogAutomation([&](HWND dialog) {
    ++scriptRuns;
    scripted = dialog;
    visibleInScript = IsWindowVisible(dialog) != FALSE;
    focusInScript = GetFocus();
    combo = GetDlgItem(dialog, 1003);
    // Ends the dialog later, from a message handled by the modal loop.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), 0);
  });
  recorder_.answer = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND && LOWORD(wParam) == 1008) EndDialog(dialog, 1008);
    return message == WM_INITDIALOG ? TRUE : FALSE;
  };
  EXPECT_EQ(RunOptions(nullptr), 1008);
  EXPECT_EQ(scriptRuns, 1);
  EXPECT_TRUE(visibleInScript);
  // WM_INITDIALOG answered TRUE: the focus is on the first tab stop.
  EXPECT_EQ(focusInScript, combo);
  EXPECT_FALSE(IsWindow(scripted)) << "the dialog is destroyed when the modal loop ends";
}

TEST_F(ModalTest, AnInitDialogThatAnswersFalseLeavesTheFocusAlone) {
  HWND focus = reinterpret_cast<HWND>(1);
  HWND combo = nullptr;
  recorder_.answer = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SetFocus(GetDlgItem(dialog, 1015));  // the procedure puts the focus itself
      return FALSE;
    }
    return FALSE;
  };
  CeSetDialogAutomation([&](HWND dialog) {
    focus = GetFocus();
    combo = GetDlgItem(dialog, 1015);
    EndDialog(dialog, 1);
  });
  EXPECT_EQ(RunOptions(nullptr), 1);
  EXPECT_EQ(focus, combo);
}

TEST_F(ModalTest, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledAgainAfter) {
  HWND owner = TopLevel();
  ASSERT_TRUE(IsWindowEnabled(owner));
  BOOL enabledInside = TRUE;
  HWND ownerOfDialog = nullptr;
  CeSetDialogAutomation([&](HWND dialog) {
    enabledInside = IsWindowEnabled(owner);
    ownerOfDialog = GetWindow(dialog, GW_OWNER);
    EndDialog(dialog, 3);
  });
  EXPECT_EQ(RunOptions(owner), 3);
  EXPECT_FALSE(enabledInside);
  EXPECT_EQ(ownerOfDialog, owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalTest, AChildWindowGivenAsParentMakesItsTopLevelWindowTheOwner) {
  HWND owner = TopLevel();
  HWND child = CreateWindowExW(0, u"DialogTestOwner", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  BOOL ownerEnabled = TRUE, childEnabled = FALSE;
  CeSetDialogAutomation([&](HWND dialog) {
    ownerEnabled = IsWindowEnabled(owner);
    childEnabled = IsWindowEnabled(child);
    EndDialog(dialog, 1);
  });
  EXPECT_EQ(RunOptions(child), 1);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(childEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ModalTest, AnOwnerThatWasDisabledBeforeStaysDisabledAfter) {
  HWND owner = TopLevel();
  EnableWindow(owner, FALSE);
  CeSetDialogAutomation([](HWND dialog) { EndDialog(dialog, 1); });
  EXPECT_EQ(RunOptions(owner), 1);
  EXPECT_FALSE(IsWindowEnabled(owner));
}

TEST_F(ModalTest, EndDialogDuringInitialisationNeverShowsTheDialog) {
  int scriptRuns = 0;
  CeSetDialogAutomation([&](HWND) { ++scriptRuns; });
  recorder_.answer = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) EndDialog(dialog, 42);
    return FALSE;
  };
  EXPECT_EQ(RunOptions(nullptr), 42);
  EXPECT_EQ(scriptRuns, 0);
  for (const Sent& shown : recorder_.Of(WM_SHOWWINDOW)) EXPECT_FALSE(shown.wParam) << "the dialog was shown";
}

TEST_F(ModalTest, ControlsSendTheirIdTheirNotificationAndThemselvesInWmCommand) {
  HWND cancel = nullptr;
  CeSetDialogAutomation([&](HWND dialog) {
    cancel = GetDlgItem(dialog, 1008);
    CeActionResult clicked = CeClickControl(dialog, 1008);
    EXPECT_TRUE(clicked.ok) << clicked.reason;
    EndDialog(dialog, 1);
  });
  EXPECT_EQ(RunOptions(nullptr), 1);
  std::vector<Sent> commands = recorder_.Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 1008);
  EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
  EXPECT_EQ(reinterpret_cast<HWND>(commands[0].lParam), cancel);
}

TEST_F(ModalTest, TheDialogProceduresAnswerDecidesWhetherDefaultProcessingHappens) {
  // WM_CLOSE: by default a dialog's close is its Cancel (WM_COMMAND IDCANCEL); a
  // procedure that answers TRUE for it keeps the default from happening.
  for (bool handled : {false, true}) {
    Recorder recorder;
    g_recorder = &recorder;
    recorder.answer = [handled](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_CLOSE) return handled ? TRUE : FALSE;
      return message == WM_INITDIALOG ? TRUE : FALSE;
    };
    CeSetDialogAutomation([](HWND dialog) {
      SendMessageW(dialog, WM_CLOSE, 0, 0);
      EndDialog(dialog, 1);
    });
    EXPECT_EQ(RunOptions(nullptr), 1);
    std::vector<std::pair<WORD, WORD>> expected;
    if (!handled) expected.emplace_back(IDCANCEL, BN_CLICKED);
    EXPECT_EQ(recorder.Commands(), expected) << (handled ? "handled" : "not handled");
    g_recorder = &recorder_;
  }
}

TEST_F(ModalTest, DwlMsgResultIsTheAnswerOfAHandledMessage) {
  LRESULT answer = 0;
  recorder_.answer = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_USER + 5) {
      SetWindowLongW(dialog, DWL_MSGRESULT, 4321);
      return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
  };
  CeSetDialogAutomation([&](HWND dialog) {
    answer = SendMessageW(dialog, WM_USER + 5, 0, 0);
    EndDialog(dialog, 1);
  });
  RunOptions(nullptr);
  EXPECT_EQ(answer, 4321);
}

// ---- From a module's resource ------------------------------------------------------

class ResourceDialogTest : public DialogTest {
 protected:
  void Register(const void* data, DWORD size) {
    resources_[0] = {RT_DIALOG, MAKEINTRESOURCEW(500), 1033, data, size};
    definition_ = {nullptr, nullptr, 0, resources_, 1};
    module_ = CeRegisterStaticModuleWithDefinition(u"\\Windows\\dialogtest.dll", &definition_);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) CeUnregisterStaticModule(module_);
    DialogTest::TearDown();
  }
  CE_RESOURCE resources_[1] = {};
  CE_MODULE_DEFINITION definition_ = {};
  HMODULE module_ = nullptr;
};

TEST_F(ResourceDialogTest, DialogResource500OfTheModuleRunsModally) {
  std::vector<BYTE> bytes = OptionsTemplate();
  Register(bytes.data(), static_cast<DWORD>(bytes.size()));
  std::u16string title;
  size_t controls = 0;
  CeSetDialogAutomation([&](HWND dialog) {
    WCHAR text[32] = {};
    GetWindowTextW(dialog, text, 32);
    title = text;
    controls = CeDescribeDialog(dialog).size();
    EndDialog(dialog, 1008);
  });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(500), nullptr, RecordingProc, 0), 1008);
  EXPECT_EQ(title, u"Options");
  EXPECT_EQ(controls, 13u);
}

TEST_F(ResourceDialogTest, ATemplateCutShortByItsResourceSizeFailsWithoutReadingPastIt) {
  std::vector<BYTE> bytes = OptionsTemplate();
  // The resource says it is shorter than its template: the size is the bound.
  for (DWORD size : {DWORD(10), DWORD(bytes.size() / 2), DWORD(bytes.size() - 2)}) {
    auto copy = std::make_unique<BYTE[]>(size);
    std::copy(bytes.begin(), bytes.begin() + size, copy.get());
    Register(copy.get(), size);
    int scriptRuns = 0;
    CeSetDialogAutomation([&](HWND) { ++scriptRuns; });
    SetLastError(kSentinelError);
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(500), nullptr, RecordingProc, 0), -1) << size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << size;
    EXPECT_EQ(scriptRuns, 0);
    CeUnregisterStaticModule(module_);
    module_ = nullptr;
  }
  EXPECT_TRUE(recorder_.sent.empty()) << "no dialog procedure ran";
}

TEST_F(ResourceDialogTest, AMissingResourceFailsWithTheResourceError) {
  std::vector<BYTE> bytes = OptionsTemplate();
  Register(bytes.data(), static_cast<DWORD>(bytes.size()));
  SetLastError(kSentinelError);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(501), nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ModalTest, AStaleOwnerFailsWithZeroAndAnInvalidWindowHandle) {
  HWND owner = TopLevel();
  DestroyWindow(owner);
  std::vector<BYTE> bytes = OptionsTemplate();
  SetLastError(kSentinelError);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), owner, RecordingProc,
                                    0),
            0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(recorder_.sent.empty());
}

TEST_F(ModalTest, AControlOfAClassThatDoesNotExistFailsTheDialog) {
  TemplateWriter writer;
  writer.Header(WS_POPUP | WS_CAPTION, 2, 0, 0, 100, 50).Word(0).Word(0).String(u"T");
  writer.Item(kChildVisible, 0, 0, 10, 10, 5).Ordinal(DLG_CLASS_BUTTON).String(u"ok").Data({});
  writer.Item(kChildVisible, 0, 20, 10, 10, 6).String(u"NoSuchClass").String(u"").Data({});
  SetLastError(kSentinelError);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(writer.bytes().data()), nullptr,
                                    RecordingProc, 0),
            -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_TRUE(recorder_.Of(WM_INITDIALOG).empty());
}

TEST_F(ModalTest, DialogsAndMessageBoxesLeaveNoGraphicsObjectsBehind) {
  CeSetMessageBoxAutomation([](const std::u16string&, const std::u16string&, UINT) { return IDOK; });
  // The first dialog makes the shared fonts that live for the process.
  CeSetDialogAutomation([](HWND dialog) { EndDialog(dialog, 1); });
  RunOptions(nullptr);
  MessageBoxW(nullptr, u"t", nullptr, MB_OK | MB_ICONHAND);
  CeGdiStats before = CeGdiStatistics();
  CeSetDialogAutomation([](HWND dialog) {
    CePickComboEntry(dialog, 1003, u"none");  // opens nothing: no such entry
    CeClickControl(dialog, 1003);             // opens the list, which a tap elsewhere closes
    CeClickControl(dialog, 1010);
    MessageBoxW(dialog, u"t", nullptr, MB_OK | MB_ICONHAND);
    EndDialog(dialog, 1);
  });
  for (int i = 0; i < 3; ++i) RunOptions(nullptr);
  std::vector<BYTE> bytes = OptionsTemplate();
  HWND modeless = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr,
                                             RecordingProc, 0);
  ASSERT_NE(modeless, nullptr);
  CePumpMessages();
  DestroyWindow(modeless);
  CeGdiStats after = CeGdiStatistics();
  EXPECT_EQ(after.fonts, before.fonts);
  EXPECT_EQ(after.brushes, before.brushes);
  EXPECT_EQ(after.dcs, before.dcs);
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  EXPECT_EQ(after.refusedDeleteObject, before.refusedDeleteObject);
  EXPECT_EQ(after.refusedDeleteDC, before.refusedDeleteDC);
}

TEST_F(ModalTest, EndDialogRefusesAWindowThatIsNoDialog) {
  HWND window = TopLevel();
  SetLastError(kSentinelError);
  EXPECT_FALSE(EndDialog(window, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_FALSE(EndDialog(nullptr, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
