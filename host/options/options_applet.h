// The settings applet: shows a Today item's options dialog in its own process,
// live, as a picture, or driven by a script of user actions.
#pragma once

#include <string>
#include <vector>

struct OptionsAction {
  enum class Kind { Pick, Click, Margin, Done, Cancel };
  Kind kind;
  std::string argument;  // the entry to pick, the control to click, the margin text
};

// The clock item's name, as the item states it: the item whose options are shown
// unless another is named.
std::string DefaultOptionsItem();

struct OptionsRequest {
  std::string itemName = DefaultOptionsItem();
  std::string snapshotPath;  // the dialog as it opens, to a PNG
  bool show = false;         // describe the controls after initialisation
  bool json = false;
  bool live = false;  // an SDL window with the stylus and keyboard
  int scale = 0;  // 0: the largest at which the window fits the display
  std::vector<OptionsAction> actions;
};

struct OptionsOutcome {
  bool ok = false;
  std::string error;   // why the applet or its script stopped
  long long result = 0;  // the dialog's result: IDOK after Done, the item's Cancel result after Cancel
  // Cancel was pressed (by --cancel or in the window), rather than the applet ending
  // a script that said neither Done nor Cancel.
  bool cancelled = false;
  // The text of an error message box the item showed (a Done that could not store
  // the choices says so this way); empty when it showed none.
  std::string itemError;
};

// Runs the item's options dialog; what it shows and does is printed to stdout
// (text, or JSON with request.json).
OptionsOutcome RunOptionsApplet(const OptionsRequest& request);

// The control a --click name stands for, or 0.
int ControlForClickName(const std::string& name);
