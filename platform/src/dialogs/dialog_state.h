// The dialog manager's model of a dialog: its procedure, font and base units, its
// controls in tab order, and how a modal dialog ends.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ce::dialogs {

// The class of every dialog and message box.
inline constexpr WCHAR kDialogClass[] = u"Dialog";

enum class DialogKind { Dialog, MessageBox };

struct DialogState {
  HWND window = nullptr;
  DLGPROC proc = nullptr;
  DialogKind kind = DialogKind::Dialog;
  bool modal = false;
  // The font of the template (owned, deleted with the dialog) or a shared one.
  HFONT font = nullptr;
  bool ownsFont = false;
  SIZE baseUnits = {1, 1};
  // The template's controls as created: the tab order.
  std::vector<HWND> controls;
  // EndDialog may be called from any thread; the modal loop reads these.
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
  bool destroyed = false;
  // The control that had the focus when the dialog was last deactivated; it gets
  // the focus back when the dialog does.
  HWND savedFocus = nullptr;
  // Laid over the whole screen by the shell: it follows the screen when that turns.
  bool fillsScreen = false;
  // How far such a dialog, taller than the screen, is scrolled up, in pixels; and
  // where the stylus went down on its background, to scroll by dragging.
  int scrolled = 0;
  int dragFrom = -1;
};

// The dialog behind a window, or null when the window is no dialog.
std::shared_ptr<DialogState> FindDialog(HWND window);
void AttachDialog(HWND window, std::shared_ptr<DialogState> state);
void DetachDialog(HWND window);

// Deletes the dialog's font when it made it.
void ReleaseDialogFont(DialogState& state);

// Registers the dialog class and the standard control classes, once.
void EnsureClasses();

// The children of a window in tab order: a dialog's template controls as created,
// then any others in the window manager's order.
std::vector<HWND> ChildrenInTabOrder(HWND parent);

// The procedure of the dialog class.
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Handles the calling thread's messages until none is left: sent, posted, input
// and paints. Bounded, so that a window that invalidates itself at every paint
// cannot hold the caller for ever.
void PumpThreadMessages();

// The dialog's own keys, taken before the message is dispatched: Tab moves the
// focus to the next control in tab order that takes it (round to the first), Enter
// presses the focused push button or else sends IDOK (a drop-down list keeps its
// Enter). True when the message was the dialog's.
bool HandleDialogKey(HWND dialog, const MSG& msg);
// The same for the dialog the message's window belongs to, if it is in one; every
// loop of the dialog manager reads keys through it.
bool HandleKeyOfDialog(const MSG& msg);

// Runs a shown modal dialog until EndDialog: disables the owner (its top-level
// window) while it runs, calls the automation script of its kind, and destroys the
// dialog. Returns the result given to EndDialog.
INT_PTR RunModalLoop(HWND dialog, HWND owner, const std::shared_ptr<DialogState>& state);

// The top-level window of a window (itself when it is one); null for null.
HWND TopLevelOf(HWND window);

// Lays a dialog over the whole screen, full width from the top, and keeps it so
// when the screen turns or changes size. Windows that are no dialogs are laid over
// it once.
void FillScreen(HWND dialog);

// A dialog laid over the screen whose controls reach below it scrolls, as the
// device's full-screen dialogs do: by dy pixels (kept between the top and the
// lowest control), or so far that the control shows whole.
void ScrollDialogBy(HWND dialog, int dy);
void ScrollIntoView(HWND dialog, HWND control);

}  // namespace ce::dialogs
