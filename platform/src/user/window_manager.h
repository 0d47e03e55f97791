// The window manager's private model: classes, windows, per-thread queues and
// the state they share.
//
// Locking. Everything here is guarded by the one lock Lock(). It is held only for
// bookkeeping: never while a window procedure or timer procedure runs, and never
// while calling into the graphics engine, which calls back into the window
// manager for a window's geometry. Calls into the handle table and the device
// clock are made under it (both are leaves that call nothing back).
//
// Coordinates. A child's rectangle is kept in its parent's client coordinates, a
// top-level window's in screen coordinates. Positions and sizes are kept within
// ±kCoordLimit (region.h). A window's client area is its rectangle less the frame
// (nonclient.cpp): nothing for plain windows, a border for WS_BORDER, a dialog
// frame for WS_DLGFRAME, and a caption bar above the client area for WS_CAPTION.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/handles.h"
#include "user/region.h"

namespace ce::user {

std::mutex& Lock();
using Guard = std::unique_lock<std::mutex>;

// ---- Classes ------------------------------------------------------------------

struct WindowClass {
  std::u16string name;
  std::u16string foldedName;  // for comparisons without regard to case
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  // The menu name as given: a string kept here, or a resource number.
  std::u16string menuName;
  LPCWSTR menuNumber = nullptr;
  bool system = false;  // registered by the platform for every instance
  int windowCount = 0;  // live windows of the class
};

// Largest class or window extra byte count accepted.
inline constexpr int kMaxExtraBytes = 4096;

// The class that CreateWindowExW finds for a name (or atom) and instance: the
// instance's own, then a global class, then a system class. Lock held.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance);
std::u16string FoldName(std::u16string_view name);

// ---- Queues -------------------------------------------------------------------

struct ThreadQueue;

// A message sent from one thread to a window of another. `sender` waits for
// `done`; a notification (no sender) is not waited for.
struct SentMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct QueuedMessage {
  MSG msg{};
  // Keys from the device's keyboard carry the character TranslateMessage makes.
  bool hasCharacter = false;
  WCHAR character = 0;
  // Keys go to the thread's focus as it is when they are read, not when they were
  // pressed: a Tab typed ahead moves the focus for the keys behind it. msg.hwnd is
  // the window they go to when the thread has no focus.
  bool toFocus = false;
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD threadId) : threadId(threadId) {}
  const DWORD threadId;
  bool alive = true;
  // Signalled when anything arrives for the thread: a sent message or its
  // answer, a posted or input message, an invalidation, a new timer.
  std::condition_variable wake;
  // A host that waits on events of its own beside this queue is told here too.
  void (*wakeListener)(void* context) = nullptr;
  void* wakeContext = nullptr;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<QueuedMessage> posted;
  std::deque<QueuedMessage> input;
  bool quitPosted = false;
  int quitCode = 0;
  HWND focus = nullptr;
  // The last key message taken from the input queue, for TranslateMessage.
  bool haveLastKey = false;
  QueuedMessage lastKey;
};

// ---- Windows ------------------------------------------------------------------

// What a window object draws on: a window's client area (the windows that the
// platform's calls know), a window's whole rectangle (the frame's drawing
// surface, internal), or the whole screen (GetDC(NULL), internal).
enum class Surface : uint8_t { Client, Frame, Screen };

struct Window : Object {
  Window() : Object(ObjectKind::Window) {}

  Surface surface = Surface::Client;
  HWND handle = nullptr;
  bool builtinDesktop = false;
  std::shared_ptr<WindowClass> windowClass;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;  // child windows: the parent
  Window* owner = nullptr;   // top-level windows: the owner, if any
  std::vector<std::shared_ptr<Window>> children;  // top of the z-order first
  RECT rect{};  // parent's client coordinates; screen coordinates for top-level
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::u16string text;
  DWORD threadId = 0;  // 0: no thread (the built-in desktop); runs on the caller's
  std::shared_ptr<ThreadQueue> queue;

  // Painting: the update region is kept as its bounding rectangle, in client
  // coordinates and within the client area.
  RECT update{};
  bool erasePending = false;
  bool frameDirty = false;

  bool destroying = false;  // DestroyWindow has begun; no new children
  bool gone = false;        // unlinked: the handle is dead and the links are cleared
  bool okPressed = false;   // the stylus went down on the caption's OK button
  // Surface::Frame: the window whose whole rectangle this surface is.
  HWND frameOf = nullptr;
  HWND frameSurface = nullptr;  // the window's frame surface, made when first needed

  bool visible() const { return (style & WS_VISIBLE) != 0; }
  bool isChild() const { return parent != nullptr; }
};

struct Timer {
  HWND window = nullptr;  // null: a thread timer
  UINT_PTR id = 0;
  UINT elapse = 0;
  DWORD due = 0;  // tick count
  TIMERPROC proc = nullptr;
  DWORD threadId = 0;
};

// ---- Shared state (Lock held) --------------------------------------------------

struct State {
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::map<std::u16string, ATOM> atoms;  // folded name -> atom, kept for the process
  ATOM nextAtom = 0xC000;
  std::vector<std::shared_ptr<Window>> topLevel;  // top of the z-order first
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::shared_ptr<Window> desktop;  // the built-in desktop window, made when first needed
  HWND claimedDesktop = nullptr;
  HWND foreground = nullptr;
  HWND capture = nullptr;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimerId = 1;
  POINT stylus{};  // where the stylus last touched, for MSG.pt
  std::map<HDC, HWND> windowDcs;  // DCs handed out by GetDC and BeginPaint
  std::shared_ptr<Window> screenSurface;
};
State& St();

// The window behind a handle the platform's calls accept (client surfaces only),
// or null. Needs no lock; its fields do.
std::shared_ptr<Window> LookupWindow(const void* handle);
// The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<Window> WindowOrError(const void* handle);
std::shared_ptr<Window> ShowsOrNull(HWND handle);  // LookupWindow, alive and not destroying
// The built-in desktop window, made when first asked for. Lock held.
Window& BuiltinDesktopLocked();

// The calling thread's queue, made when first needed. Lock held.
std::shared_ptr<ThreadQueue> CurrentQueueLocked();
std::shared_ptr<ThreadQueue> QueueOfThreadLocked(DWORD threadId);
void WakeLocked(ThreadQueue* queue);
// Reads the screen (without the lock), then takes the lock; the built-in desktop
// follows the screen's size.
Guard LockWithScreen(RECT* screen);

// ---- Geometry (Lock held) ------------------------------------------------------

struct Point64 {
  int64_t x = 0;
  int64_t y = 0;
};

// The sizes GetSystemMetrics reports and the frame is drawn with.
inline constexpr int kBorderWidth = 1;       // WS_BORDER
inline constexpr int kDialogFrameWidth = 2;  // WS_DLGFRAME, WS_THICKFRAME
inline constexpr int kCaptionHeight = 26;    // WS_CAPTION's bar, below the frame's top edge
inline constexpr int kScrollBarWidth = 13;   // drawn by the controls themselves

// The frame's thickness on each side; the caption is part of the top.
RECT FrameInsets(DWORD style);
bool HasFrame(DWORD style);
// The client area in the window's own coordinates (origin at the window's top-left).
RECT ClientInWindow(const Window& window);
Point64 WindowOriginOnScreen(const Window& window);
Point64 ClientOriginOnScreen(const Window& window);
RECT WindowRectOnScreen(const Window& window);
RECT ClientRectOnScreen(const Window& window);
RECT ClientSize(const Window& window);  // 0, 0, width, height
// The window and all its ancestors are visible.
bool IsShown(const Window& window);
Window* TopLevelOf(Window& window);
bool IsInSubtree(const Window& root, const Window& window);
// The window and its descendants, parents before their children, children in
// z-order from the top.
std::vector<Window*> Subtree(Window& root);
// Every window (top-level windows in z-order, each followed by its descendants).
std::vector<Window*> AllWindows();

// The screen as a rectangle. The graphics engine never calls the window manager
// while it holds the screen's lock, so this may be read under Lock().
RECT ScreenRect();
// Registers, once, what the window manager does when the screen changes.
void EnsureScreenListener();

enum class Area : uint8_t { Client, Whole };
// The parts of a window (client area or whole rectangle) visible on the screen now,
// in screen coordinates: clipped by each ancestor's client area and the screen,
// less the visible top-level windows above its top-level window, less visible
// siblings above each window of the chain that has WS_CLIPSIBLINGS, and, when
// asked and it has WS_CLIPCHILDREN, less its visible children. Empty when it or
// an ancestor is hidden.
Region VisibleRegion(const Window& window, Area area, bool clipChildren, const RECT& screen);

// ---- Painting (Lock held) ------------------------------------------------------

// Adds a rectangle in client coordinates to the update region; wakes the thread.
void AddUpdateLocked(Window& window, const RECT& clientRect, bool erase);
// InvalidateRect's rule: the window, and its visible children when it lacks
// WS_CLIPCHILDREN, recursively.
void InvalidateWithChildrenLocked(Window& window, const RECT& clientRect, bool erase);
void InvalidateAllLocked(Window& window);  // client (erasing) and frame
// Invalidates, with erasing, whatever shows on the screen within `area` now: the
// client parts as update regions, the frame parts as frames to draw. Windows in
// `skip`'s subtree are left out; with `only`, windows outside its subtree are.
void InvalidateScreenAreaLocked(const Region& area, const Window* skip, const Window* only, const RECT& screen);
bool HasUpdate(const Window& window);
// Sends WM_NCPAINT when the window's frame waits to be drawn (no lock held).
void PaintFramePending(HWND window);

// ---- Window DCs (no lock held) -------------------------------------------------

// A DC on a window surface, recorded as handed out for `owner`; null when the
// graphics engine cannot make one. paintClip is in the surface's coordinates.
HDC OpenWindowDC(HWND surface, HWND owner, const RECT* paintClip);
// Gives back a recorded DC; false when it is not one (or not `owner`'s).
bool CloseWindowDC(HDC dc, HWND owner, bool anyOwner);
// A DC on the whole rectangle of a window (its origin the window's top-left).
HDC OpenFrameDC(HWND window);

// ---- Messages (no lock held) ---------------------------------------------------

void CountMessage(HWND window, UINT message);
// Calls a window procedure for the window manager, counting the delivery.
LRESULT Deliver(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageW's work: on the window's thread directly, from another thread
// through its queue, waiting for the answer.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same without waiting when the window belongs to another thread.
void NotifyWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Handles the oldest message sent to this thread. Lock held on entry and exit,
// released while the procedure runs.
void HandleOneSentLocked(Guard& lock, ThreadQueue& queue);
// Drops queued messages of a window that is going away. Lock held.
void PurgeMessagesLocked(const Window& window);
// Ends a thread's messaging: pending sends are answered with 0. Lock held.
void RetireQueueLocked(ThreadQueue& queue);
void PostToQueueLocked(ThreadQueue& queue, const QueuedMessage& message, bool input);

// ---- Positions, focus and activation (no lock held) ----------------------------

// SetWindowPos's work on a checked window.
void ApplyWindowPos(const std::shared_ptr<Window>& window, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags);
// Puts a top-level window (with the windows it owns) at the top of its z-order
// group, invalidating what it newly covers. Lock held.
void RaiseLocked(Window& window, const RECT& screen);
// Makes a top-level window the foreground window with its WM_ACTIVATE messages.
void ActivateWindow(HWND window);
// Focus, foreground and capture let go of a window subtree that is being hidden
// or destroyed; the messages that tells are sent after the lock is released.
struct Note {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
enum class LetGoReason : uint8_t { Hidden, Destroyed, Disabled };
// A disabled window keeps the foreground; the focus of a hidden child goes to its parent.
std::vector<Note> LetGoOfSubtreeLocked(Window& root, LetGoReason reason);
void SendNotes(const std::vector<Note>& notes);
// The next visible top-level window to take the foreground after `leaving`.
HWND NextForegroundLocked(const Window* leaving);

// ---- Frame ----------------------------------------------------------------------

// The OK button of a caption with WS_EX_CAPTIONOKBTN, in screen coordinates. Lock held.
RECT OkButtonOnScreen(const Window& window);
// Which part of a window a screen point falls in (HTCLIENT, HTCAPTION, HTBORDER,
// HTNOWHERE). Lock held.
int HitTest(const Window& window, POINT screenPoint);
// Draws the frame of a window that has one (DefWindowProcW's WM_NCPAINT).
void PaintFrame(HWND window);

// ---- Destruction (no lock held) -------------------------------------------------

// Removes a subtree's windows for good, without messages. Lock held.
void UnlinkSubtreeLocked(Window& root, const RECT& screen);
// A thread has ended: its windows go away without messages, its queue is retired.
void ThreadEnded(DWORD threadId);

}  // namespace ce::user
