// Window classes and windows: registration, creation and destruction,
// showing, moving and sizing, the window tree and its coordinates, window
// words, texts and enabling.
#include <algorithm>
#include <cstring>

#include <cstdlib>

#include "display/display.h"
#include "gdi/gdi.h"
#include "kernel/instances.h"
#include "kernel/memory.h"
#include "user/controls/controls.h"
#include "user/menu.h"
#include "user/shared_classes.h"
#include "user/user.h"

namespace plat {

// What USER stands on is made before it, so that it outlives it.
User::User(HandleTable& handles) : handles_(handles) {
  TheMemory();
  TheGdi();
}

User::~User() = default;

// Built on the first call. Its handle table is finished before it, and the constructor then makes
// the memory and GDI singletons.
User& TheUser() {
  static User user(TheHandles());
  return user;
}

// Opens the display on first use and ends the process with code 1 if that fails, so callers get a
// usable reference. Code that must not open one asks HasDisplay first.
Display& TheDisplay() {
  User& user = TheUser();
  if (!user.display_) {
    // Stored before the loop below, because NotifyDisplay asks HasDisplay and then calls back into
    // TheDisplay.
    user.display_ = OpenDisplay();
    if (!user.display_) std::exit(1);
    TheGdi().fonts().Preflight();
    // Windows made before the display opened are shown on it now.
    // Bottom first: an owner is known before the windows it owns.
    for (auto it = user.top_levels.rbegin(); it != user.top_levels.rend(); ++it) NotifyDisplay(user.Find(*it));
    // Reported after the loop, so the display has heard of the window before it is named active.
    if (user.active) user.display_->ActiveChanged(user.active);
  }
  return *user.display_;
}

bool HasDisplay() { return TheUser().display_ != nullptr; }

// With a display installed here, TheDisplay finds it set and skips opening one, the font preflight
// and the replay of existing windows.
void SetDisplay(std::unique_ptr<Display> display) { TheUser().display_ = std::move(display); }

namespace {

// Class names match without regard to ASCII case: "Button" and "BUTTON" share one key. Other bytes
// stay as they are, and null gives an empty key.
std::string ClassKey(LPCSTR name) {
  std::string key = name ? name : "";
  for (auto& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return key;
}

// The list that holds the window's z-order, front first. A child whose parent can't be found falls
// back to the top levels, where Unlink then erases nothing.
std::vector<HWND>& SiblingList(Window* w) {
  if (w->child()) {
    if (Window* p = TheUser().Find(w->parent)) return p->children;
  }
  return TheUser().top_levels;
}

void Unlink(Window* w) {
  auto& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
}

// With siblings A, B, C, moving C gives C, A, B. Hit testing and the choice of the next active
// window walk from this front end.
void ToFront(Window* w) {
  auto& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
  list.insert(list.begin(), w->hwnd);
}

// The area a child covers in its parent's client area is repainted there.
void ExposeUnder(Window* w) {
  // A child's rect is already in its parent's client coordinates, so it can be passed on
  // unchanged. Top levels leave nothing to repaint here.
  if (w->child()) {
    if (Window* p = TheUser().Find(w->parent)) InvalidateRect(p->hwnd, &w->rect, TRUE);
  }
}

void Notify(Window* w) { NotifyDisplay(w); }

// Another top level to activate when `gone` stops being the active one: its
// owner if that can take it, else the next shown and enabled one.
void ActivateAnother(Window* gone) {
  User& user = TheUser();
  if (user.active != gone->hwnd) return;
  // Cleared before a successor is activated, so ActivateTopLevel doesn't treat `gone` as the
  // window to deactivate. If no candidate is usable, no window stays active.
  user.active = nullptr;
  if (HasDisplay()) TheDisplay().ActiveChanged(nullptr);
  auto usable = [&](Window* c) {
    return c && c != gone && c->visible && !c->minimized && !(c->style & WS_DISABLED) && !c->destroying;
  };
  Window* next = user.Find(gone->owner);
  if (!usable(next)) {
    next = nullptr;
    for (HWND h : user.top_levels) {
      if (usable(user.Find(h))) {
        next = user.Find(h);
        break;
      }
    }
  }
  if (next) ActivateTopLevel(next, WA_ACTIVE);
}

// Climbs from hwnd through parents and stops at the top level. Owner links aren't followed, so a
// dialog isn't in the subtree of the window that owns it.
bool InSubtree(HWND hwnd, Window* root) {
  for (Window* w = TheUser().Find(hwnd); w; w = w->child() ? TheUser().Find(w->parent) : nullptr) {
    if (w == root) return true;
  }
  return false;
}

// Keeps the visible flag and the WS_VISIBLE bit in step. Messages, repainting and the display are
// left to the caller.
void SetVisible(Window* w, bool visible) {
  w->visible = visible;
  if (visible) w->style |= WS_VISIBLE;
  else w->style &= ~WS_VISIBLE;
}

}  // namespace

TopLevel DescribeTopLevel(const Window* w) {
  TopLevel d;
  // WS_CAPTION consists of two bits, so the whole mask is compared: a popup with just a border
  // still counts as captionless.
  const bool captionless_popup = (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION;
  // The order decides: an owned popup without a caption is a Popup, and ownership makes a Dialog
  // only after both earlier tests fail.
  if (w->cls && w->cls->name == "#32769") d.kind = TopLevel::Kind::DropDown;
  else if (captionless_popup) d.kind = TopLevel::Kind::Popup;
  else if (w->owner) d.kind = TopLevel::Kind::Dialog;
  d.owner = w->owner;
  d.title = w->text;
  d.icon = w->cls ? TheGdi().FindImage(w->cls->icon.value, HandleKind::Icon) : nullptr;
  d.rect = w->rect;
  d.sizable = (w->style & WS_THICKFRAME) != 0;
  const Extent least = SmallestSize(w);
  d.min_width = least.cx;
  d.min_height = least.cy;
  // False for a minimized window too, which is why the minimized state is passed separately.
  d.shown = ReallyVisible(w);
  d.minimized = w->minimized;
  d.enabled = !(w->style & WS_DISABLED);
  d.accepts_files = (w->ex_style & WS_EX_ACCEPTFILES) != 0;
  const auto& tops = TheUser().top_levels;
  d.on_top = !tops.empty() && tops.front() == w->hwnd;
  return d;
}

// Sends a full fresh description, so callers needn't say what changed. Before a display is open
// this does nothing; TheDisplay reports the existing windows when it opens one.
void NotifyDisplay(Window* w) {
  if (w && !w->child() && !w->foreign && HasDisplay()) TheDisplay().TopLevelChanged(w->hwnd, DescribeTopLevel(w));
}

// Calls the window procedure directly and returns its answer. The procedure may destroy windows,
// so a caller that goes on using one afterwards has to check its handle again.
LRESULT Send(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->proc) return 0;
  return w->proc(w->hwnd, message, wParam, lParam);
}

// x goes in the low word and y in the high word, each cut to 16 bits: (-5, 10) becomes 0x000AFFFB.
// Receivers must sign-extend both halves.
LPARAM PackPoint(int x, int y) { return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)); }

Window* TopLevelOf(Window* w) {
  while (w && w->child()) w = TheUser().Find(w->parent);
  return w;
}

// The window and each ancestor up to the top level must be shown and not minimized. Null, or a
// parent that can't be found, gives false.
bool ReallyVisible(const Window* w) {
  while (w) {
    if (!w->visible || w->minimized) return false;
    if (!w->child()) return true;
    w = TheUser().Find(w->parent);
  }
  return false;
}

// Works with ScreenRect by mutual recursion: a child's screen position needs its parent's client
// origin, and so on up to the top level, whose rect is in screen coordinates.
POINT ClientOrigin(const Window* w) {
  const RECT s = ScreenRect(w);
  const RECT c = ClientArea(w);
  return {s.left + c.left, s.top + c.top};
}

// For a top level at (100, 100) whose client area starts at (4, 24), a child at (10, 10) lands at
// (114, 134).
RECT ScreenRect(const Window* w) {
  if (!w->child()) return w->rect;
  const Window* p = TheUser().Find(w->parent);
  const POINT o = p ? ClientOrigin(p) : POINT{0, 0};
  return Offset(w->rect, o.x, o.y);
}

// Children have no surface of their own, so this gives their place within the top level's. The
// child at screen (114, 134) in a top level at (100, 100) gives (14, 34). The parent chain must
// reach a top level.
POINT SurfaceOffset(const Window* w) {
  const Window* top = TopLevelOf(const_cast<Window*>(w));
  const RECT s = ScreenRect(w);
  return {s.left - top->rect.left, s.top - top->rect.top};
}

// Active handle, z-order and display are updated before any message goes out, so a handler that
// asks GetActiveWindow already sees the new window. The old window is told first, then the new
// one.
void ActivateTopLevel(Window* top, WPARAM how) {
  User& user = TheUser();
  if (!top || user.active == top->hwnd) return;
  Window* old = user.Find(user.active);
  user.active = top->hwnd;
  ToFront(top);
  Notify(top);
  if (HasDisplay()) TheDisplay().ActiveChanged(top->hwnd);
  if (old) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    // The low word names the other window; the high word tells whether the receiving window is
    // minimized.
    Send(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(top->hwnd.value, old->minimized));
  }
  Send(top, WM_NCACTIVATE, TRUE, 0);
  Send(top, WM_ACTIVATE, how, MAKELONG(old ? old->hwnd.value : 0, top->minimized));
}

}  // namespace plat

using plat::TheUser;
using plat::Window;

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
  auto& classes = TheUser().classes;
  const std::string key = plat::ClassKey(wc->lpszClassName);
  // A second registration under the same name fails and leaves the first one in place.
  if (classes.count(key)) return FALSE;
  auto cls = std::make_shared<plat::WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // A menu name may be a small integer in a pointer's clothing, which must not be read as a
  // string. Null would pass the integer test too, so it is ruled out first.
  if (wc->lpszMenuName && IS_INTRESOURCE(wc->lpszMenuName)) {
    cls->menu_id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wc->lpszMenuName));
  } else if (wc->lpszMenuName) {
    cls->menu_name = wc->lpszMenuName;
  }
  // Kept at zero or above because CreateWindowEx casts it to an unsigned size, where a negative
  // count would become huge.
  cls->window_extra = std::max(wc->cbWndExtra, 0);
  // The class is the module's: later instances find it in the registry.
  if (const std::string record = plat::ClassRecord(*cls); !record.empty()) {
    // A class that yields an empty record skips this and stays known to this process alone.
    plat::TheInstances().PutClass(key, record);
  }
  classes[key] = std::move(cls);
  return TRUE;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  auto& classes = TheUser().classes;
  const std::string key = plat::ClassKey(className);
  auto it = classes.find(key);
  // The class map holds one reference and each window made from the class holds another, so a
  // count above 1 means the class is in use.
  if (it == classes.end() || it->second.use_count() > 1) return FALSE;  // windows of it still exist
  // Another instance may still make windows of the module's class.
  auto& instances = plat::TheInstances();
  if (instances.OthersRunning()) return FALSE;
  instances.RemoveClass(key);
  classes.erase(it);
  return TRUE;
}

HWND CreateWindow(LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, caption, style, x, y, cx, cy, parent, menu, instance, param);
}

// Finds the class, links the new window into the tree, then sends WM_NCCREATE, WM_CREATE, WM_SIZE
// and WM_MOVE before showing it. Handlers may run arbitrary code at each of these, so the handle
// and links must be complete before the first.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  plat::User& user = TheUser();
  // Done before the lookup so that the built-in control classes can be found by name.
  plat::RegisterSystemClasses();
  const std::string key = plat::ClassKey(className);
  auto it = user.classes.find(key);
  if (it == user.classes.end()) {
    // A class another instance of this executable registered (or, started
    // together with this one, is about to: ten seconds at most).
    auto record = plat::TheInstances().AwaitClass(key, 10000);
    auto cls = record ? plat::ClassFromRecord(*record, instance) : nullptr;
    if (!cls) return nullptr;
    // Kept in the local map, so later windows of this class needn't wait for the record again.
    it = user.classes.emplace(key, std::move(cls)).first;
  }
  const bool child = style & WS_CHILD;
  Window* parent_window = user.Find(parent);
  if (child && !parent_window) return nullptr;

  auto w = std::make_unique<Window>();
  w->cls = it->second;
  // Copied per window, so replacing it through SetWindowLong affects this window and not others of
  // the class.
  w->proc = it->second->proc;
  // Created hidden whatever the caller asked for. ShowWindow at the end then sees a real change
  // from hidden to shown and sends WM_SHOWWINDOW.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = exStyle;
  w->instance = instance;
  w->extra.assign(static_cast<std::size_t>(it->second->window_extra), 0);
  if (child) {
    w->parent = parent;
    w->id = menu.value;  // a child's "menu" is its id
  } else {
    // Ownership is between top levels: if a button is passed as parent, the owner becomes the
    // window the button sits in.
    w->owner = parent_window ? plat::TopLevelOf(parent_window)->hwnd : HWND();
    // A menu passed by the caller takes precedence over the class's.
    w->menu = menu ? menu : plat::LoadClassMenu(*it->second);
    // The platform places and sizes what the program leaves to it.
    if (x == CW_USEDEFAULT) {
      // Down the cascade, counted across the instances as on one desktop.
      const int n = plat::TheInstances().NextCascade().value_or(user.cascade++);
      // Eight steps of 22 pixels, then back to the start: n = 0 gives 24, n = 3 gives 90, n = 7
      // gives 178 and n = 8 gives 24 again.
      const int step = 22 * (n % 8);
      x = 24 + step;
      y = 24 + step;
    }
    // A default width sets both dimensions and the given height is ignored, just as a default x
    // above also replaces y.
    if (cx == CW_USEDEFAULT) {
      cx = 480;
      cy = 360;
    }
  }
  w->rect = {x, y, x + cx, y + cy};
  // The handle table takes over the Window and `w` is empty from here on, so the window is looked
  // up again by its handle.
  const HWND hwnd(user.handles().Add(plat::HandleKind::Window, std::move(w)));
  if (!hwnd) return nullptr;
  Window* win = user.Find(hwnd);
  win->hwnd = hwnd;
  // A top level owns the pixels for itself and the children inside it.
  if (!child) win->surface = std::make_unique<plat::Surface>(cx, cy, 0xC0C0C0);
  // Children go below their siblings: the first made is the first in the
  // z-order, which is the order dialogs move the focus in.
  if (child) parent_window->children.push_back(hwnd);
  else user.top_levels.insert(user.top_levels.begin(), hwnd);

  // Carries the position and size after defaults were filled in, but the style as requested,
  // WS_VISIBLE included. It lives on this stack frame, so handlers must copy what they want to
  // keep.
  CREATESTRUCT cs{param, instance, menu, parent, cy, cx, y, x, static_cast<LONG>(style), caption, className, exStyle};
  // A zero from WM_NCCREATE refuses the window and WM_CREATE is then not sent; -1 from WM_CREATE
  // refuses it as well. DestroyWindow undoes the links and the handle.
  if (!plat::Send(win, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      plat::Send(win, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed the window itself. That is tested by handle, since
  // `win` would no longer be valid.
  if (!IsWindow(hwnd)) return nullptr;
  const RECT client = plat::ClientArea(win);
  plat::Send(win, WM_SIZE, SIZE_RESTORED, plat::PackPoint(client.right - client.left, client.bottom - client.top));
  const POINT origin = plat::ClientOrigin(win);
  POINT local = origin;
  // A child is told its position relative to the parent's client area, a top level its position on
  // the screen.
  if (child) ScreenToClient(parent, &local);
  plat::Send(win, WM_MOVE, 0, plat::PackPoint(local.x, local.y));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  else plat::Notify(win);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  plat::User& user = TheUser();
  Window* w = user.Find(hwnd);
  // The flag makes a nested call for the same window, say from its WM_DESTROY handler, return at
  // once.
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  // Owned top levels go first, as they cannot outlive their owner.
  if (!w->child()) {
    // Gathered first, because each destruction removes an entry from top_levels while it would be
    // walked.
    std::vector<HWND> owned;
    for (HWND h : user.top_levels) {
      if (Window* o = user.Find(h); o && o->owner == hwnd) owned.push_back(h);
    }
    for (HWND h : owned) DestroyWindow(h);
  }
  if (w->visible) {
    plat::SetVisible(w, false);
    plat::ExposeUnder(w);
  }
  // Capture and focus are dropped before WM_DESTROY, also when a descendant holds them, so neither
  // is left pointing into the dying subtree.
  if (plat::InSubtree(user.capture, w)) ReleaseCapture();
  if (plat::InSubtree(user.focus, w)) user.focus = nullptr;
  if (!w->child()) plat::ActivateAnother(w);
  // The parent hears WM_DESTROY while its children still exist, and WM_NCDESTROY after they are
  // gone.
  plat::Send(w, WM_DESTROY, 0, 0);
  // A copy, because each child unlinks itself from w->children as it is destroyed.
  const std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyWindow(c);
  plat::Send(w, WM_NCDESTROY, 0, 0);
  plat::Unlink(w);
  // Messages still queued for this handle are dropped, so none is delivered after the window is
  // gone.
  std::erase_if(user.queue, [&](const MSG& m) { return m.hwnd == hwnd; });
  if (!w->child() && plat::HasDisplay()) plat::TheDisplay().TopLevelDestroyed(hwnd);
  // A top level takes its menu down with it. For a child, the menu argument was stored as its id
  // instead.
  if (w->menu && !w->child()) DestroyMenu(w->menu);
  // Must stay last: the handle table owns the Window, so `w` may not be used after this.
  user.handles().Remove(hwnd.value, plat::HandleKind::Window);
  return TRUE;
}

// Returns whether the window was visible before the call, not whether it succeeded. Hiding a
// hidden window does nothing.
BOOL ShowWindow(HWND hwnd, int show) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return FALSE;
  const BOOL was_visible = w->visible;
  if (show == SW_HIDE) {
    if (!w->visible) return FALSE;
    plat::SetVisible(w, false);
    plat::Send(w, WM_SHOWWINDOW, FALSE, 0);
    plat::ExposeUnder(w);
    // Runs once the window is marked hidden and has had its WM_SHOWWINDOW; the next active window
    // is its owner if usable, else the frontmost usable one.
    if (!w->child()) plat::ActivateAnother(w);
    plat::Notify(w);
    return was_visible;
  }
  const bool minimize = show == SW_SHOWMINIMIZED || show == SW_MINIMIZE;
  if (!w->visible) {
    plat::SetVisible(w, true);
    plat::Send(w, WM_SHOWWINDOW, TRUE, 0);
    plat::InvalidateWhole(w);
  }
  // For a child, any value but SW_HIDE simply shows it; minimizing, maximizing and activation
  // apply to top levels.
  if (!w->child()) {
    if (minimize && !w->minimized) {
      // Set before the messages, so handlers that ask IsIconic get the new state.
      w->minimized = true;
      plat::Notify(w);
      plat::Send(w, WM_SIZE, SIZE_MINIMIZED, 0);
      plat::ActivateAnother(w);
      return was_visible;
    }
    if (!minimize && w->minimized) {
      // Cleared before the repaint and WM_SIZE, since ReallyVisible counts a minimized window as
      // not shown.
      w->minimized = false;
      plat::InvalidateWhole(w);
      const RECT c = plat::ClientArea(w);
      plat::Send(w, WM_SIZE, SIZE_RESTORED, plat::PackPoint(c.right - c.left, c.bottom - c.top));
    }
    if (show == SW_SHOWMAXIMIZED) {
      w->restore = w->rect;
      MoveWindow(hwnd, 0, 0, plat::TheDisplay().width(), plat::TheDisplay().height(), TRUE);
    }
    plat::Notify(w);
    // The two no-activate values leave the active window alone. Others activate this one even if
    // it was already visible.
    if (!minimize && show != SW_SHOWNA && show != SW_SHOWNOACTIVATE) plat::ActivateTopLevel(w, WA_ACTIVE);
  }
  return was_visible;
}

// Takes parent client coordinates for a child and screen coordinates for a top level. Nothing is
// sent or repainted if neither position nor size changes.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return FALSE;
  // Negative sizes become zero, so the right and bottom edges can't pass the left and top ones.
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  const RECT old = w->rect;
  const RECT old_client = plat::ClientArea(w);
  const bool moved = old.left != x || old.top != y;
  const bool sized = old.right - old.left != cx || old.bottom - old.top != cy;
  if (!moved && !sized) return TRUE;
  // Must come before rect is overwritten, because ExposeUnder repaints the area the rect covers at
  // that moment.
  if (repaint && w->visible) plat::ExposeUnder(w);
  w->rect = {x, y, x + cx, y + cy};
  if (sized && w->surface) w->surface->Resize(cx, cy, 0xC0C0C0);
  // A window with its own surface is repainted even when the caller asked for no repaint.
  if (repaint || w->surface) {
    const RECT now_client = plat::ClientArea(w);
    const UINT cs = w->cls->style;
    // Without the class's redraw style only what is new in the client is repainted.
    const bool whole = w->surface ||
                       (cs & CS_HREDRAW && now_client.right - now_client.left != old_client.right - old_client.left) ||
                       (cs & CS_VREDRAW && now_client.bottom - now_client.top != old_client.bottom - old_client.top);
    if (whole) {
      plat::InvalidateWhole(w);
    } else {
      // The strips below cover client area alone, so the frame is marked for redrawing separately.
      w->nc_dirty = true;
      const int ow = old_client.right - old_client.left, oh = old_client.bottom - old_client.top;
      const int nw = now_client.right - now_client.left, nh = now_client.bottom - now_client.top;
      // Growing from 100x50 to 120x60 gives right {100, 0, 120, 60} and bottom {0, 50, 120, 60}.
      // Shrinking to a width of 80 puts the left edge at 100, past the right one, and the Empty
      // check drops that strip.
      const RECT right{ow, 0, nw, nh}, bottom{0, oh, nw, nh};
      if (!plat::Empty(right)) InvalidateRect(hwnd, &right, TRUE);
      if (!plat::Empty(bottom)) InvalidateRect(hwnd, &bottom, TRUE);
    }
  }
  plat::Notify(w);
  if (moved) {
    POINT origin = plat::ClientOrigin(w);
    if (w->child()) ScreenToClient(w->parent, &origin);
    plat::Send(w, WM_MOVE, 0, plat::PackPoint(origin.x, origin.y));
  }
  // The WM_MOVE handler may have destroyed the window, hence the check by handle. The client area
  // is read afresh in case the handler changed the size.
  if (sized && IsWindow(hwnd)) {
    const RECT c = plat::ClientArea(w);
    plat::Send(w, WM_SIZE, SIZE_RESTORED, plat::PackPoint(c.right - c.left, c.bottom - c.top));
  }
  return TRUE;
}

// Built from MoveWindow, BringWindowToTop and ShowWindow in that order, so a window that is being
// shown appears at its final place.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return FALSE;
  // Filling in the current values lets MoveWindow see no change there and skip WM_MOVE; the size
  // flag does the same for WM_SIZE.
  if (flags & SWP_NOMOVE) {
    x = w->rect.left;
    y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = w->width();
    cy = w->height();
  }
  MoveWindow(hwnd, x, y, cx, cy, TRUE);
  if (!(flags & SWP_NOZORDER) && after == HWND_TOP) BringWindowToTop(hwnd);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOWNORMAL);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = TheUser().Find(hwnd);
  if (rect) *rect = w ? plat::ScreenRect(w) : RECT{0, 0, 0, 0};
}

void GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = TheUser().Find(hwnd);
  if (!rect) return;
  // Just the size survives: the result starts at (0, 0), and an unknown handle gives an empty
  // rectangle.
  const RECT c = w ? plat::ClientArea(w) : RECT{0, 0, 0, 0};
  *rect = {0, 0, c.right - c.left, c.bottom - c.top};
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = TheUser().Find(hwnd);
  if (!w || !point) return;
  const POINT o = plat::ClientOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = TheUser().Find(hwnd);
  if (!w || !point) return;
  const POINT o = plat::ClientOrigin(w);
  point->x += o.x;
  point->y += o.y;
}

namespace {
// The deepest shown and enabled window under a screen point inside `w`.
Window* DeepestAt(Window* w, POINT pt) {
  const POINT o = plat::ClientOrigin(w);
  const RECT c = plat::ClientArea(w);
  // The client rectangle is rebuilt in screen coordinates. A point outside it, on the frame or
  // caption, belongs to `w` itself and no child is tried.
  if (!plat::Contains({o.x, o.y, o.x + c.right - c.left, o.y + c.bottom - c.top}, pt.x, pt.y)) return w;
  for (HWND h : w->children) {
    Window* child = TheUser().Find(h);
    if (!child || !child->visible || !plat::Contains(plat::ScreenRect(child), pt.x, pt.y)) continue;
    // A disabled child gives the hit to its parent, and siblings beneath it aren't tried.
    if (child->style & WS_DISABLED) return w;
    // A group box lets the mouse through to the buttons inside it.
    if (plat::Send(child, WM_NCHITTEST, 0, plat::PackPoint(pt.x, pt.y)) == HTTRANSPARENT) continue;
    return DeepestAt(child, pt);
  }
  return w;
}
}  // namespace

namespace plat {
// Walks the top levels front to back, so the uppermost one under the point wins. Their rects are
// already screen coordinates.
Window* OwnWindowAt(POINT screen) {
  for (HWND h : TheUser().top_levels) {
    Window* w = TheUser().Find(h);
    if (w && w->visible && !w->minimized && Contains(w->rect, screen.x, screen.y)) return DeepestAt(w, screen);
  }
  return nullptr;
}
}  // namespace plat

HWND WindowFromPoint(POINT screen) {
  if (HWND other = plat::ForeignWindowAt(screen)) return other;
  Window* w = plat::OwnWindowAt(screen);
  return w ? w->hwnd : nullptr;
}

// Unlike WindowFromPoint this looks at direct children alone and counts hidden and disabled ones.
// It returns null outside the client area, and the parent itself where no child lies.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
  Window* w = TheUser().Find(parent);
  if (!w) return nullptr;
  const RECT c = plat::ClientArea(w);
  if (!plat::Contains({0, 0, c.right - c.left, c.bottom - c.top}, client.x, client.y)) return nullptr;
  for (HWND h : w->children) {
    Window* child = TheUser().Find(h);
    if (child && plat::Contains(child->rect, client.x, client.y)) return h;
  }
  return parent;
}

// For a top level this is the owner, which may be null.
HWND GetParent(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return nullptr;
  return w->child() ? w->parent : w->owner;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWL_ID: return w->id;
  }
  return 0;
}

// Returns the previous value, which a subclassing caller keeps to pass messages on through
// CallWindowProc.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  const LONG_PTR old = GetWindowLong(hwnd, index);
  switch (index) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WINDOWPROC>(value); break;
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      // Keeps the flag in step with the new style bit. No WM_SHOWWINDOW is sent and nothing is
      // repainted.
      w->visible = w->style & WS_VISIBLE;
      plat::NotifyDisplay(w);
      break;
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      plat::NotifyDisplay(w);  // taking dropped files or not is the desktop's business too
      break;
    case GWL_ID: w->id = static_cast<WORD>(value); break;
  }
  return old;
}

LRESULT CallWindowProc(WINDOWPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Leaves a valid empty string even if the window procedure doesn't answer WM_GETTEXT.
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Returns whether the window was disabled before. Enabling an enabled window with TRUE stops early
// and sends nothing.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return FALSE;
  const BOOL was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable == !was_disabled) return was_disabled;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  // Focus inside the disabled subtree is given up, including when a child of the window holds it.
  if (!enable && plat::InSubtree(TheUser().focus, w)) SetFocus(nullptr);
  plat::NotifyDisplay(w);
  plat::Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return was_disabled;
}

BOOL IsWindow(HWND hwnd) { return TheUser().Find(hwnd) != nullptr; }
BOOL IsWindowVisible(HWND hwnd) { return plat::ReallyVisible(TheUser().Find(hwnd)); }
BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}
BOOL IsIconic(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  return w && w->minimized;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = TheUser().Find(dialog);
  if (!w) return nullptr;
  for (HWND h : w->children) {
    // Compared as 16 bits, so an id of -1 finds a control stored as 0xFFFF. With duplicate ids the
    // first in z-order is returned.
    if (Window* c = TheUser().Find(h); c && c->id == static_cast<WORD>(id)) return h;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  // Sign-extended, so an id stored as 0xFFFF comes back as -1.
  return w ? static_cast<std::int16_t>(w->id) : 0;
}

// Given a child, it activates the top level around it. The previously active window is returned
// even if the request is turned down.
HWND SetActiveWindow(HWND hwnd) {
  const HWND old = TheUser().active;
  Window* w = plat::TopLevelOf(TheUser().Find(hwnd));
  if (w && w->visible && !(w->style & WS_DISABLED)) plat::ActivateTopLevel(w, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return TheUser().active; }

void BringWindowToTop(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return;
  plat::ToFront(w);
  // A child may have been covered by a sibling and must be redrawn. A top level keeps its own
  // surface. Activation doesn't change.
  if (w->child()) InvalidateRect(hwnd, nullptr, TRUE);
  plat::Notify(w);
}

void SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect) *rect = {left, top, right, bottom};
}
void OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect) *rect = plat::Offset(*rect, dx, dy);
}
// Moves each side outward: {10, 10, 20, 20} by (2, 3) becomes {8, 7, 22, 23}. Negative amounts
// shrink it.
void InflateRect(LPRECT rect, int dx, int dy) {
  if (rect) *rect = {rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
}
BOOL PtInRect(const RECT* rect, POINT point) { return rect && plat::Contains(*rect, point.x, point.y); }
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  *out = plat::Intersect(*a, *b);
  return !plat::Empty(*out);
}
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  *out = plat::Union(*a, *b);
  return !plat::Empty(*out);
}
BOOL IsRectEmpty(const RECT* rect) { return !rect || plat::Empty(*rect); }
