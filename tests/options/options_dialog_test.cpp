// The item's options dialog through the real module (ordinal 241, resource 500) and
// the platform's dialog manager, driven as a user would drive it.
#include <ceemu.h>
#include <ceemu_dialogs.h>
#include <gtest/gtest.h>
#include <todaycmn.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>

#include "options/item_module.h"
#include "settings/options_dialog.h"
#include "settings/settings.h"
#include "dialogs/template_writer.h"
#include "support/device_root.h"

namespace {


// The host shows the dialog that the Today contract names; the item's resource
// script must number its options dialog so.
static_assert(kOptionsDialogResource == TODAY_OPTIONS_DIALOG_RESOURCE);

struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool operator==(const StoredValue&) const = default;
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallItemModule(device_);
    for (const char* name : {"Meridian.clv", "Nocturne.clv", "Old.Style.clv", "atelier.clv"})
      device_.WriteFile(std::string("Windows/") + name, "clock");
    device_.WriteFile("Windows/notes.txt", "not a clock");
    module_ = LoadItemModule();
    ASSERT_NE(module_, nullptr);
    procedure_ = ItemOptionsEntry(module_);
    ASSERT_NE(procedure_, nullptr);
    CeClearMessageBoxLog();
    CeSetMessageBoxAutomation([](const std::u16string&, const std::u16string&, UINT) { return IDOK; });
  }
  void TearDown() override {
    CeSetDialogAutomation({});
    CeSetMessageBoxAutomation({});
    FreeLibrary(module_);
  }

  void Store(const std::u16string& name, LONG position, DWORD seconds) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
    RegSetValueExW(key, kClockFileNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * 2));
    RegSetValueExW(key, kClockXPositionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&position), 4);
    RegSetValueExW(key, kShowSecondHandValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds), 4);
    RegCloseKey(key);
  }
  std::map<std::u16string, StoredValue> Stored() {
    std::map<std::u16string, StoredValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, 0, &key) != 0) return values;
    for (const WCHAR* name : {kClockFileNameValue, kClockXPositionValue, kShowSecondHandValue}) {
      StoredValue value;
      DWORD size = 0;
      if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) != 0) continue;
      value.bytes.resize(size);
      RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
      values[name] = value;
    }
    RegCloseKey(key);
    return values;
  }

  // Shows the dialog; `script` acts on it once it is initialised. Returns the result.
  INT_PTR Show(std::function<void(HWND)> script) {
    CeSetDialogAutomation([&](HWND dialog) {
      script(dialog);
      if (!ended_) EndDialog(dialog, 9999);  // a script that leaves the dialog open
    });
    ended_ = false;
    return DialogBoxParamW(module_, MAKEINTRESOURCEW(TODAY_OPTIONS_DIALOG_RESOURCE), nullptr, procedure_, 0);
  }
  void Done(HWND dialog) {
    ASSERT_TRUE(CePressDone(dialog));
    ended_ = true;
  }
  static CeControlInfo Control(HWND dialog, int id) {
    CeControlInfo info;
    std::string reason;
    EXPECT_TRUE(CeDescribeControl(dialog, id, &info, &reason)) << reason;
    return info;
  }
  static bool Ticked(HWND dialog, int id) { return Control(dialog, id).check == BST_CHECKED; }
  static bool Enabled(HWND dialog, int id) { return Control(dialog, id).enabled; }
  static void Type(HWND dialog, const std::u16string& text) {
    std::u16string keys(Control(dialog, IDC_MARGIN_VALUE).text.size(), u'\b');
    ASSERT_TRUE(CeTypeText(dialog, IDC_MARGIN_VALUE, keys + text));
  }
  std::vector<std::u16string> MessageBoxTexts() {
    std::vector<std::u16string> texts;
    for (const CeMessageBoxRecord& box : CeMessageBoxLog()) texts.push_back(box.text);
    return texts;
  }

  TempDeviceRoot device_;
  HMODULE module_ = nullptr;
  DLGPROC procedure_ = nullptr;
  bool ended_ = false;
};

StoredValue Dword(LONG value) {
  StoredValue stored{REG_DWORD, std::vector<BYTE>(4)};
  memcpy(stored.bytes.data(), &value, 4);
  return stored;
}
StoredValue Text(const std::u16string& text) {
  StoredValue stored{REG_SZ, std::vector<BYTE>((text.size() + 1) * 2)};
  memcpy(stored.bytes.data(), text.c_str(), stored.bytes.size());
  return stored;
}

// The controls as each stored position and second-hand value open them: the box
// is ticked for any stored value but 0.
TEST_F(OptionsDialogTest, TheAlignmentControlsOpenAsThePositionSays) {
  struct Case {
    LONG position;
    int radio;
    bool marginEnabled, marginTicked;
    std::u16string number;
    bool fieldEnabled;
    DWORD secondHand = 1;
    bool secondHandTicked = true;
  } cases[] = {
      {7, IDC_ALIGN_LEFT, true, true, u"7", true},      {1, IDC_ALIGN_LEFT, true, false, u"1", false},
      {0, IDC_ALIGN_CENTER, false, false, u"0", false}, {-1, IDC_ALIGN_RIGHT, true, false, u"1", false},
      {-5, IDC_ALIGN_RIGHT, true, true, u"5", true},
      {0, IDC_ALIGN_CENTER, false, false, u"0", false, 2, true},
      {0, IDC_ALIGN_CENTER, false, false, u"0", false, 0xFFFFFFFF, true},
      {0, IDC_ALIGN_CENTER, false, false, u"0", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", second hand " << c.secondHand);
    Store(u"Meridian", c.position, c.secondHand);
    Show([&](HWND dialog) {
      for (int radio : {IDC_ALIGN_LEFT, IDC_ALIGN_CENTER, IDC_ALIGN_RIGHT})
        EXPECT_EQ(Ticked(dialog, radio), radio == c.radio) << radio;
      EXPECT_EQ(Enabled(dialog, IDC_MARGIN), c.marginEnabled);
      EXPECT_EQ(Ticked(dialog, IDC_MARGIN), c.marginTicked);
      EXPECT_EQ(Control(dialog, IDC_MARGIN_VALUE).text, c.number);
      EXPECT_EQ(Enabled(dialog, IDC_MARGIN_VALUE), c.fieldEnabled);
      EXPECT_EQ(Ticked(dialog, IDC_SHOW_SECOND_HAND), c.secondHandTicked);
    });
  }
}

// The list holds every clock file in search order, cut at the last dot; the entry
// equal to the stored name, letter case and all, is selected.
TEST_F(OptionsDialogTest, TheListHoldsTheClockFilesAndSelectsTheStoredOne) {
  struct Case {
    std::u16string stored;
    int selection;
  } cases[] = {{u"Nocturne", 2}, {u"Old.Style", 3}, {u"Atelier", -1}, {u"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << CeUtf16ToUtf8(c.stored));
    Store(c.stored, 0, 0);
    Show([&](HWND dialog) {
      CeControlInfo list = Control(dialog, IDC_CLOCK_FILE);
      EXPECT_EQ(list.entries, (std::vector<std::u16string>{u"atelier", u"Meridian", u"Nocturne", u"Old.Style"}));
      EXPECT_EQ(list.selection, c.selection);
      EXPECT_FALSE(Ticked(dialog, IDC_SHOW_SECOND_HAND));
    });
  }
}

TEST_F(OptionsDialogTest, CentreDisablesTheMarginButKeepsItsTickAndNumber) {
  Store(u"Meridian", 9, 1);
  Show([&](HWND dialog) {
    ASSERT_TRUE(CeClickControl(dialog, IDC_ALIGN_CENTER));
    EXPECT_FALSE(Enabled(dialog, IDC_MARGIN));
    EXPECT_FALSE(Enabled(dialog, IDC_MARGIN_VALUE));
    EXPECT_TRUE(Ticked(dialog, IDC_MARGIN));
    EXPECT_EQ(Control(dialog, IDC_MARGIN_VALUE).text, u"9");
    EXPECT_FALSE(Ticked(dialog, IDC_ALIGN_LEFT)) << "the radio buttons exclude one another";
    ASSERT_TRUE(CeClickControl(dialog, IDC_ALIGN_LEFT));
    EXPECT_TRUE(Enabled(dialog, IDC_MARGIN));
    EXPECT_TRUE(Enabled(dialog, IDC_MARGIN_VALUE));
    ASSERT_TRUE(CeClickControl(dialog, IDC_MARGIN));  // untick: the field follows
    EXPECT_FALSE(Enabled(dialog, IDC_MARGIN_VALUE));
  });
}

// Done stores the three values with their types and sizes.
TEST_F(OptionsDialogTest, DoneStoresExactlyTheChoices) {
  struct Case {
    const char* what;
    std::function<void(HWND)> choose;
    LONG position;
  } cases[] = {
      {"left with margin 12", [](HWND d) { CeClickControl(d, IDC_ALIGN_LEFT); CeClickControl(d, IDC_MARGIN); Type(d, u"12"); }, 12},
      {"left without margin", [](HWND d) { CeClickControl(d, IDC_ALIGN_LEFT); }, 1},
      {"right with margin 30", [](HWND d) { CeClickControl(d, IDC_ALIGN_RIGHT); CeClickControl(d, IDC_MARGIN); Type(d, u"30"); }, -30},
      {"right without margin", [](HWND d) { CeClickControl(d, IDC_ALIGN_RIGHT); }, -1},
      {"right with margin 0", [](HWND d) { CeClickControl(d, IDC_ALIGN_RIGHT); CeClickControl(d, IDC_MARGIN); Type(d, u"0"); }, 0},
      {"centre", [](HWND d) { CeClickControl(d, IDC_ALIGN_CENTER); }, 0},
      // With "Margin" not ticked the field is not read, whatever it holds.
      {"left, margin field emptied and unticked",
       [](HWND d) { CeClickControl(d, IDC_ALIGN_LEFT); CeClickControl(d, IDC_MARGIN); Type(d, u""); CeClickControl(d, IDC_MARGIN); }, 1},
      {"right, margin field too large and unticked",
       [](HWND d) { CeClickControl(d, IDC_ALIGN_RIGHT); CeClickControl(d, IDC_MARGIN); Type(d, u"4294967296"); CeClickControl(d, IDC_MARGIN); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(u"Meridian", 0, 0);
    INT_PTR result = Show([&](HWND dialog) {
      ASSERT_TRUE(CePickComboEntry(dialog, IDC_CLOCK_FILE, u"Old.Style"));
      ASSERT_TRUE(CeClickControl(dialog, IDC_SHOW_SECOND_HAND));
      c.choose(dialog);
      Done(dialog);
    });
    EXPECT_EQ(result, 1);
    auto stored = Stored();
    EXPECT_EQ(stored[kClockFileNameValue], Text(u"Old.Style"));
    EXPECT_EQ(stored[kShowSecondHandValue], Dword(1));
    EXPECT_EQ(stored[kClockXPositionValue], Dword(c.position));
    EXPECT_TRUE(MessageBoxTexts().empty());
  }
}

// A margin that is no number (empty, too large for 32 bits, or too large to keep
// its sign) fails the save after the name and the second hand were stored.
TEST_F(OptionsDialogTest, AMarginThatIsNoNumberReportsAndLeavesThePositionStored) {
  for (const std::u16string& margin : {std::u16string(u""), std::u16string(u"4294967296"),
                                       std::u16string(u"2147483648"), std::u16string(u"4294967295")}) {
    SCOPED_TRACE(testing::Message() << "margin \"" << CeUtf16ToUtf8(margin) << "\"");
    Store(u"Meridian", -5, 0);
    CeClearMessageBoxLog();
    INT_PTR result = Show([&](HWND dialog) {
      ASSERT_TRUE(CePickComboEntry(dialog, IDC_CLOCK_FILE, u"Nocturne"));
      ASSERT_TRUE(CeClickControl(dialog, IDC_ALIGN_LEFT));
      ASSERT_TRUE(Ticked(dialog, IDC_MARGIN));
      Type(dialog, margin);
      ASSERT_TRUE(CeClickControl(dialog, IDC_SHOW_SECOND_HAND));
      Done(dialog);
    });
    EXPECT_EQ(result, 1) << "closed as on success";
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::u16string>{u"Error saving settings!"}));
    ASSERT_EQ(CeMessageBoxLog().size(), 1u);
    EXPECT_EQ(CeMessageBoxLog()[0].icon, static_cast<UINT>(MB_ICONHAND));
    auto stored = Stored();
    EXPECT_EQ(stored[kClockFileNameValue], Text(u"Nocturne"));
    EXPECT_EQ(stored[kShowSecondHandValue], Dword(1));
    EXPECT_EQ(stored[kClockXPositionValue], Dword(-5)) << "the earlier position stays";
  }
}

// Done writes the name, then the second hand, then the position. A write that
// fails, in the call or in the registry's commit, stops the save there with the
// message: the values written before it stay, the one that failed and those after
// it keep what was stored, and the dialog closes as on success.
TEST_F(OptionsDialogTest, AFailedWriteStopsTheSaveAtThatWriteInOrder) {
  struct Row {
    std::u16string name;
    DWORD secondHand;
    LONG position;
    size_t messageBoxes;
    bool operator==(const Row&) const = default;
  };
  const Row before = {u"Meridian", 0, -5, 1}, after = {u"Nocturne", 1, 12, 0};
  const std::vector<Row> expected = {
      {before.name, before.secondHand, before.position, 1},  // the name's write fails
      {after.name, before.secondHand, before.position, 1},   // the second hand's
      {after.name, after.secondHand, before.position, 1},    // the position's
      after,                                                 // no fourth write
  };
  for (CeFault fault : {CeFault::RegSetValueExW, CeFault::RegistryCommit}) {
    SCOPED_TRACE(fault == CeFault::RegSetValueExW ? "RegSetValueExW fails" : "the commit fails");
    std::vector<Row> rows;
    for (unsigned n = 0; n < 10; ++n) {
      Store(before.name, before.position, before.secondHand);
      CeClearMessageBoxLog();
      CeInjectFault(fault, n, 1, ERROR_REGISTRY_IO_FAILED);
      INT_PTR result = Show([&](HWND dialog) {
        ASSERT_TRUE(CePickComboEntry(dialog, IDC_CLOCK_FILE, after.name));
        ASSERT_TRUE(CeClickControl(dialog, IDC_SHOW_SECOND_HAND));
        ASSERT_TRUE(CeClickControl(dialog, IDC_ALIGN_LEFT));
        Type(dialog, u"12");
        Done(dialog);
      });
      unsigned fired = CeFaultsFired(fault);
      CeClearFaults();
      EXPECT_EQ(result, 1) << "write " << n;
      auto stored = Stored();
      Row row = {std::u16string(reinterpret_cast<const WCHAR*>(stored[kClockFileNameValue].bytes.data())), 0, 0,
                 CeMessageBoxLog().size()};
      memcpy(&row.secondHand, stored[kShowSecondHandValue].bytes.data(), 4);
      memcpy(&row.position, stored[kClockXPositionValue].bytes.data(), 4);
      rows.push_back(row);
      for (const std::u16string& text : MessageBoxTexts()) EXPECT_EQ(text, u"Error saving settings!");
      if (fired == 0) break;
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i], expected[i]) << "write " << i << " fails: stored " << CeUtf16ToUtf8(rows[i].name) << ", "
                                      << rows[i].secondHand << ", " << rows[i].position << "; "
                                      << rows[i].messageBoxes << " message boxes";
    }
  }
}

// Every position the dialog can open with is stored back unchanged by Done: the
// margin the dialog shows is refused only where its position would not fit.
TEST_F(OptionsDialogTest, DoneStoresBackEveryPositionTheDialogShows) {
  const LONG positions[] = {0, 1, -1, 2, -2, 12, -30, 2147483646, 2147483647, -2147483647, -2147483647 - 1};
  for (LONG position : positions) {
    SCOPED_TRACE(testing::Message() << "position " << position);
    Store(u"Meridian", position, 1);
    CeClearMessageBoxLog();
    INT_PTR result = Show([&](HWND dialog) { Done(dialog); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(MessageBoxTexts().empty());
    EXPECT_EQ(Stored()[kClockXPositionValue], Dword(position));
  }
}

// The largest margin of each side, typed: the right side reaches one further.
TEST_F(OptionsDialogTest, EachSideTakesMarginsUpToTheLargestItsPositionHolds) {
  struct Case {
    int side;
    const char16_t* margin;
    bool saved;
    LONG position;
  } cases[] = {
      {IDC_ALIGN_LEFT, u"2147483647", true, 2147483647},
      {IDC_ALIGN_LEFT, u"2147483648", false, -5},
      {IDC_ALIGN_RIGHT, u"2147483647", true, -2147483647},
      {IDC_ALIGN_RIGHT, u"2147483648", true, -2147483647 - 1},
      {IDC_ALIGN_RIGHT, u"2147483649", false, -5},
      {IDC_ALIGN_RIGHT, u"4294967295", false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.side == IDC_ALIGN_LEFT ? "left " : "right ") << CeUtf16ToUtf8(c.margin));
    Store(u"Meridian", -5, 0);
    CeClearMessageBoxLog();
    Show([&](HWND dialog) {
      ASSERT_TRUE(CeClickControl(dialog, c.side));
      ASSERT_TRUE(Ticked(dialog, IDC_MARGIN));
      Type(dialog, c.margin);
      Done(dialog);
    });
    EXPECT_EQ(MessageBoxTexts().empty(), c.saved);
    EXPECT_EQ(Stored()[kClockXPositionValue], Dword(c.position));
  }
}

// Tab moves the focus through the controls that take it, in the template's order,
// into a radio group at its ticked button; keys typed ahead go to the focus as it is
// when they are read, and Enter is Done.
TEST_F(OptionsDialogTest, TabMovesTheFocusAndKeysTypedAheadFollowIt) {
  Store(u"Meridian", -5, 0);
  std::vector<int> focusOrder;
  INT_PTR result = Show([&](HWND dialog) {
    focusOrder.push_back(GetDlgCtrlID(GetFocus()));
    for (int i = 0; i < 6; ++i) {
      CeKeyPress(VK_TAB, u'\t');
      CePumpMessages();
      focusOrder.push_back(GetDlgCtrlID(GetFocus()));
    }
    // From the list, five Tabs reach the margin field, selecting its text; all typed
    // before any is read.
    for (int i = 0; i < 5; ++i) CeKeyPress(VK_TAB, u'\t');
    CeKeyPress(0, u'4');
    CeKeyPress(0, u'2');
    CeKeyPress(VK_RETURN, u'\r');
    ended_ = true;  // the keys end it, once the loop reads them
  });
  EXPECT_EQ(focusOrder, (std::vector<int>{IDC_CLOCK_FILE, IDC_ALIGN_RIGHT, IDC_CANCEL_BUTTON, IDC_SHOW_SECOND_HAND,
                                          IDC_MARGIN, IDC_MARGIN_VALUE, IDC_CLOCK_FILE}));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_EQ(Stored()[kClockXPositionValue], Dword(-42));
}

// Without a script for message boxes the failed save shows the box over the dialog,
// which stays up until the box is dismissed: by the stylus on OK, or by Enter.
TEST_F(OptionsDialogTest, AFailedSaveShowsItsBoxOverTheDialogUntilItIsDismissed) {
  for (bool byStylus : {true, false}) {
    SCOPED_TRACE(byStylus ? "stylus" : "Enter");
    Store(u"Meridian", -5, 0);
    CeSetMessageBoxAutomation({});
    CeClearMessageBoxLog();
    static bool dialogShownUnderBox;
    static std::u16string boxText;
    static bool tapped;
    dialogShownUnderBox = false;
    boxText.clear();
    tapped = false;
    static HWND theDialog;
    INT_PTR result = Show([&](HWND dialog) {
      theDialog = dialog;
      ASSERT_TRUE(Ticked(dialog, IDC_MARGIN));
      Type(dialog, u"");
      // The timer runs in the box's modal loop: it looks at the screen and answers.
      SetTimer(dialog, 77, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = GetForegroundWindow();
        if (box == theDialog || tapped) return;
        dialogShownUnderBox = IsWindowVisible(theDialog) != FALSE && IsWindow(theDialog);
        for (const CeControlInfo& control : CeDescribeDialog(box))
          if (control.className == u"STATIC" && !control.text.empty()) boxText = control.text;
        RECT ok;
        GetWindowRect(GetDlgItem(box, IDOK), &ok);
        CeStylusDown((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        CeStylusUp((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        tapped = true;
      });
      if (!byStylus) {
        KillTimer(dialog, 77);
        CeKeyPress(VK_RETURN, u'\r');  // Done
        CeKeyPress(VK_RETURN, u'\r');  // typed ahead: OK of the box that Done opens
      } else {
        CeKeyPress(VK_RETURN, u'\r');
      }
      ended_ = true;
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(CeMessageBoxLog().size(), 1u);
    EXPECT_EQ(CeMessageBoxLog()[0].text, u"Error saving settings!");
    EXPECT_EQ(CeMessageBoxLog()[0].result, IDOK);
    if (byStylus) {
      EXPECT_TRUE(tapped);
      EXPECT_TRUE(dialogShownUnderBox);
      EXPECT_EQ(boxText, u"Error saving settings!");
    }
  }
}

// On a VGA screen (192 dots per inch) the dialog is the QVGA one at twice the size:
// every control's rectangle doubles, give or take the font's rounding.
TEST_F(OptionsDialogTest, AtVgaTheDialogIsTheQvgaOneAtTwiceTheSize) {
  Store(u"Meridian", -5, 0);
  auto rectangles = [&] {
    std::vector<std::pair<int, RECT>> found;
    Show([&](HWND dialog) {
      for (const CeControlInfo& control : CeDescribeDialog(dialog)) {
        RECT frame;
        GetWindowRect(control.window, &frame);
        found.push_back({control.id, frame});
      }
    });
    return found;
  };
  auto qvga = rectangles();
  CeSetScreenSize(480, 640);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 192);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 2 * 26);
  auto vga = rectangles();
  CeSetScreenSize(240, 320);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 96);
  ASSERT_EQ(vga.size(), qvga.size());
  ASSERT_FALSE(qvga.empty());
  for (size_t i = 0; i < qvga.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "control " << qvga[i].first);
    const RECT &small = qvga[i].second, &large = vga[i].second;
    EXPECT_NEAR(large.left, 2 * small.left, 4);
    EXPECT_NEAR(large.top, 2 * small.top, 4);
    EXPECT_NEAR(large.right, 2 * small.right, 4);
    // A drop-down list's closed height follows its font's line height, which grows
    // a little less than the font's size.
    EXPECT_NEAR(large.bottom, 2 * small.bottom, qvga[i].first == IDC_CLOCK_FILE ? 12 : 4);
  }
}

// In landscape the dialog is taller than the screen: it scrolls, as full-screen
// dialogs do, so that Tab reaches Cancel in view and the stylus drags it back.
TEST_F(OptionsDialogTest, ALandscapeDialogScrollsSoThatEveryControlCanBeReached) {
  Store(u"Meridian", -5, 0);
  CeSetScreenLandscape(TRUE);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT before{}, reached{}, dragged{};
  int focused = 0;
  Show([&](HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDC_CANCEL_BUTTON);
    GetWindowRect(cancel, &before);
    for (int i = 0; i < 6 && GetFocus() != cancel; ++i) {
      CeKeyPress(VK_TAB, u'\t');
      CePumpMessages();
    }
    focused = GetDlgCtrlID(GetFocus());
    GetWindowRect(cancel, &reached);
    // A stroke down the dialog's left margin, over no control, scrolls back up.
    CeStylusDown(3, 100);
    CeStylusUp(3, 100 + (before.top - reached.top));
    CePumpMessages();
    GetWindowRect(cancel, &dragged);
  });
  CeSetScreenLandscape(FALSE);
  EXPECT_GT(before.bottom, screenHeight) << "Cancel starts below the screen";
  EXPECT_EQ(focused, IDC_CANCEL_BUTTON);
  EXPECT_LE(reached.bottom, screenHeight) << "Tab brought Cancel into view";
  EXPECT_GE(reached.top, 0);
  EXPECT_LT(reached.top, before.top);
  EXPECT_EQ(dragged.top, before.top) << "the stylus dragged the dialog back to its top";
}

TEST_F(OptionsDialogTest, CancelStoresNothing) {
  Store(u"Meridian", 4, 1);
  auto before = Stored();
  INT_PTR result = Show([&](HWND dialog) {
    CePickComboEntry(dialog, IDC_CLOCK_FILE, u"Nocturne");
    CeClickControl(dialog, IDC_ALIGN_RIGHT);
    CeClickControl(dialog, IDC_SHOW_SECOND_HAND);
    ASSERT_TRUE(CeClickControl(dialog, IDC_CANCEL_BUTTON));
    ended_ = true;
  });
  EXPECT_EQ(result, 1008);
  EXPECT_EQ(Stored(), before);
}

TEST_F(OptionsDialogTest, WithTheKeyMissingTheDialogOpensEmptyAndDoneReports) {
  INT_PTR result = Show([&](HWND dialog) {
    EXPECT_TRUE(Ticked(dialog, IDC_ALIGN_CENTER));
    EXPECT_EQ(Control(dialog, IDC_CLOCK_FILE).selection, -1);
    EXPECT_FALSE(Ticked(dialog, IDC_SHOW_SECOND_HAND));
    Done(dialog);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(MessageBoxTexts(), (std::vector<std::u16string>{u"Error saving settings!"}));
  EXPECT_TRUE(Stored().empty()) << "the save never creates the key";
}

// With no entry selected there is no name to store: the stored one stays.
TEST_F(OptionsDialogTest, DoneWithNoEntrySelectedKeepsTheStoredName) {
  Store(u"Gone", 0, 0);
  INT_PTR result = Show([&](HWND dialog) {
    EXPECT_EQ(Control(dialog, IDC_CLOCK_FILE).selection, -1);
    CeClickControl(dialog, IDC_SHOW_SECOND_HAND);
    Done(dialog);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(MessageBoxTexts().empty());
  auto stored = Stored();
  EXPECT_EQ(stored[kClockFileNameValue], Text(u"Gone"));
  EXPECT_EQ(stored[kShowSecondHandValue], Dword(1));
}

// Resource 500 against its table, control by control.
TEST(OptionsTemplateTest, ResourceFiveHundredIsTheOptionsDialog) {
  TempDeviceRoot device;
  InstallItemModule(device);
  HMODULE module = LoadItemModule();
  ASSERT_NE(module, nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(500), RT_DIALOG);
  ASSERT_NE(resource, nullptr);
  CeDialogTemplate parsed;
  ASSERT_TRUE(CeParseDialogTemplate(LockResource(LoadResource(module, resource)), SizeofResource(module, resource),
                                    &parsed));
  EXPECT_EQ(parsed.style, 0x80C80048u);
  EXPECT_EQ(parsed.exStyle, 0u);
  EXPECT_EQ(std::make_tuple(parsed.x, parsed.y, parsed.cx, parsed.cy), std::make_tuple(0, 0, 156, 177));
  EXPECT_EQ(parsed.menu.kind, CeTemplateName::Kind::None);
  EXPECT_EQ(parsed.className.kind, CeTemplateName::Kind::None);
  EXPECT_EQ(parsed.title, u"Options");
  EXPECT_TRUE(parsed.hasFont);
  EXPECT_EQ(parsed.pointSize, 8);
  EXPECT_EQ(parsed.faceName, u"MS Shell Dlg");

  struct Expected {
    WORD id;
    WORD classAtom;
    std::u16string text;  // empty: the implementer's line, only checked to be there
    DWORD style;
    short x, y, cx, cy;
  } expected[] = {
      {65535, DLG_CLASS_STATIC, u"Choose the clock file to display in the today screen:", 0x50020000, 7, 7, 142, 18},
      {1003, DLG_CLASS_COMBOBOX, u"", 0x50210003, 7, 25, 142, 54},
      {1009, DLG_CLASS_BUTTON, u"Left", 0x50030009, 17, 56, 29, 10},
      {1010, DLG_CLASS_BUTTON, u"Center", 0x50000009, 17, 66, 38, 10},
      {1011, DLG_CLASS_BUTTON, u"Right", 0x50000009, 17, 76, 33, 10},
      {1008, DLG_CLASS_BUTTON, u"Cancel", 0x50010000, 105, 130, 44, 12},
      {65535, DLG_CLASS_STATIC, u"?", 0x50020000, 7, 146, 142, 8},
      {65535, DLG_CLASS_STATIC, u"?", 0x50020000, 7, 155, 142, 8},
      {65535, DLG_CLASS_STATIC, u"Choose the horizontal alignment:", 0x50020000, 7, 45, 142, 8},
      {1013, DLG_CLASS_BUTTON, u"Show second hand if available", 0x50010003, 7, 91, 142, 10},
      {65535, DLG_CLASS_STATIC, u"May delay the screen rotation when used on slow PDAs.", 0x50020002, 7, 101, 142, 16},
      {1014, DLG_CLASS_BUTTON, u"Margin", 0x50010003, 95, 59, 46, 10},
      {1015, DLG_CLASS_EDIT, u"", 0x50812080, 95, 70, 47, 12},
  };
  ASSERT_EQ(parsed.items.size(), std::size(expected));
  for (size_t i = 0; i < parsed.items.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "control " << i + 1);
    const CeDialogItemTemplate& item = parsed.items[i];
    const Expected& want = expected[i];
    EXPECT_EQ(item.id, want.id);
    EXPECT_EQ(item.className.kind, CeTemplateName::Kind::Ordinal);
    EXPECT_EQ(item.className.ordinal, want.classAtom);
    if (want.text == u"?") {
      EXPECT_FALSE(item.text.text.empty());
    } else {
      EXPECT_EQ(item.text.text, want.text);
    }
    EXPECT_EQ(item.style, want.style);
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_EQ(std::make_tuple(item.x, item.y, item.cx, item.cy), std::make_tuple(want.x, want.y, want.cx, want.cy));
  }
  FreeLibrary(module);
}

}  // namespace

// What the resource compiler made of zentick.rc is, byte for byte, the template
// that the dialog tests' encoder makes of the table (with the module's own texts in
// the two lines whose texts are the module's to choose): 890 bytes.
TEST(OptionsTemplateTest, ResourceFiveHundredIsTheEncodedTemplateOfTheTable) {
  TempDeviceRoot device;
  InstallItemModule(device);
  HMODULE module = LoadItemModule();
  ASSERT_NE(module, nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kOptionsDialogResource), RT_DIALOG);
  ASSERT_NE(resource, nullptr);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  std::vector<BYTE> compiled(bytes, bytes + SizeofResource(module, resource));
  CeDialogTemplate parsed;
  ASSERT_TRUE(CeParseDialogTemplate(compiled.data(), DWORD(compiled.size()), &parsed));
  ASSERT_EQ(parsed.items.size(), dlgtest::kOptionsControls.size());
  auto controls = dlgtest::kOptionsControls;
  const std::u16string versionLine = parsed.items[6].text.text;
  const std::u16string addressLine = parsed.items[7].text.text;
  controls[6].text = versionLine;
  controls[7].text = addressLine;
  EXPECT_EQ(compiled, ceres::EncodeDialog(dlgtest::kOptionsDialog, controls));
  EXPECT_EQ(compiled.size(), 890u);
  FreeLibrary(module);
}
