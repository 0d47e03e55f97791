// Where windows are on the screen, the window tree's walks, and which parts of a
// window are visible now.
#include "user/window_manager.h"

#include <algorithm>

#include "gdi/window_dc.h"

namespace ce::user {

RECT ScreenRect() {
  SIZE size = ce::gdi::ScreenSize();
  return RECT{0, 0, size.cx, size.cy};
}

RECT ClientInWindow(const Window& window) {
  RECT insets = FrameInsets(window.style);
  LONG width = window.rect.right - window.rect.left;
  LONG height = window.rect.bottom - window.rect.top;
  RECT client = {insets.left, insets.top, width - insets.right, height - insets.bottom};
  // A window smaller than its frame has an empty client area at the frame's inside corner.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

RECT ClientSize(const Window& window) {
  RECT client = ClientInWindow(window);
  return RECT{0, 0, client.right - client.left, client.bottom - client.top};
}

Point64 WindowOriginOnScreen(const Window& window) {
  if (window.parent == nullptr) return Point64{window.rect.left, window.rect.top};
  Point64 parent = ClientOriginOnScreen(*window.parent);
  return Point64{parent.x + window.rect.left, parent.y + window.rect.top};
}

Point64 ClientOriginOnScreen(const Window& window) {
  Point64 origin = WindowOriginOnScreen(window);
  RECT client = ClientInWindow(window);
  return Point64{origin.x + client.left, origin.y + client.top};
}

RECT WindowRectOnScreen(const Window& window) {
  Point64 origin = WindowOriginOnScreen(window);
  return RECT{SaturateLong(origin.x), SaturateLong(origin.y),
              SaturateLong(origin.x + (window.rect.right - window.rect.left)),
              SaturateLong(origin.y + (window.rect.bottom - window.rect.top))};
}

RECT ClientRectOnScreen(const Window& window) {
  Point64 origin = WindowOriginOnScreen(window);
  return Offset(ClientInWindow(window), origin.x, origin.y);
}

bool IsShown(const Window& window) {
  for (const Window* w = &window; w != nullptr; w = w->parent)
    if (!w->visible() || w->gone) return false;
  return true;
}

Window* TopLevelOf(Window& window) {
  Window* w = &window;
  while (w->parent != nullptr) w = w->parent;
  return w;
}

bool IsInSubtree(const Window& root, const Window& window) {
  for (const Window* w = &window; w != nullptr; w = w->parent)
    if (w == &root) return true;
  return false;
}

namespace {

void AppendSubtree(Window& root, std::vector<Window*>* out) {
  out->push_back(&root);
  for (const auto& child : root.children) AppendSubtree(*child, out);
}

// Subtracts the visible windows of `siblings` that lie above `self` (before it in the list).
void SubtractAbove(Region* region, const std::vector<std::shared_ptr<Window>>& siblings, const Window* self) {
  for (const auto& sibling : siblings) {
    if (sibling.get() == self) break;
    if (sibling->visible()) *region = Subtract(*region, WindowRectOnScreen(*sibling));
    if (region->empty()) return;
  }
}

}  // namespace

std::vector<Window*> Subtree(Window& root) {
  std::vector<Window*> out;
  AppendSubtree(root, &out);
  return out;
}

std::vector<Window*> AllWindows() {
  std::vector<Window*> out;
  for (const auto& top : St().topLevel) AppendSubtree(*top, &out);
  return out;
}

Region VisibleRegion(const Window& window, Area area, bool clipChildren, const RECT& screen) {
  if (window.gone) return {};
  const State& state = St();
  if (window.builtinDesktop) {
    // Beneath every top-level window.
    Region region = {screen};
    for (const auto& top : state.topLevel)
      if (top->visible()) region = Subtract(region, WindowRectOnScreen(*top));
    return region;
  }
  if (!IsShown(window)) return {};

  RECT start = area == Area::Client ? ClientRectOnScreen(window) : WindowRectOnScreen(window);
  Region region = Intersect(Region{start}, screen);
  for (const Window* w = &window; w != nullptr && !region.empty(); w = w->parent) {
    if (w->parent != nullptr) {
      region = Intersect(region, ClientRectOnScreen(*w->parent));
      if (w->style & WS_CLIPSIBLINGS) SubtractAbove(&region, w->parent->children, w);
    } else {
      // Top-level windows always clip each other.
      SubtractAbove(&region, state.topLevel, w);
    }
  }
  if (clipChildren && (window.style & WS_CLIPCHILDREN)) {
    for (const auto& child : window.children) {
      if (region.empty()) break;
      if (child->visible()) region = Subtract(region, WindowRectOnScreen(*child));
    }
  }
  return region;
}

}  // namespace ce::user
