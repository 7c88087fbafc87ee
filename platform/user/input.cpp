// Input: raw display events become the platform's keyboard and mouse
// messages (WM_KEYDOWN and WM_SYSKEYDOWN with their lParam bits, the mouse
// to the window under it or to the capture, double clicks for classes that
// ask for them, the non-client mouse messages), and focus, activation,
// capture, key state and the cursor.
#include <cstdlib>

#include "display/display.h"
#include "gdi/gdi.h"
#include "user/user.h"

namespace plat {
namespace {

constexpr DWORD kDoubleClickTime = 500;

// The buttons and keys as of the input being handled, not as they are now.
WPARAM MouseKeys() {
  const User& u = TheUser();
  WPARAM k = 0;
  if (u.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (u.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (u.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (u.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

void Post(Window* w, UINT message, WPARAM wParam, LPARAM lParam, const InputEvent& e, DWORD chars = 0) {
  TheUser().queue.push_back(MSG{w->hwnd, message, wParam, lParam, e.time, e.pos, chars});
}

// An enabled top level owned by `top`, to take the click a disabled owner refuses.
Window* EnabledPopupOf(Window* top) {
  for (HWND h : TheUser().top_levels) {
    Window* w = TheUser().Find(h);
    if (w && w->owner == top->hwnd && w->visible && !(w->style & WS_DISABLED)) return w;
  }
  return nullptr;
}

// The middle button pastes the desktop's selected text where it is
// pressed, as on the X desktop: the window under it hears of the press, and
// nothing is activated.
void MiddleButton(const InputEvent& e) {
  if (e.kind != InputEvent::Kind::ButtonDown || TheUser().capture) return;
  Window* w = OwnWindowAt(e.pos);
  if (!w || (TopLevelOf(w)->style & WS_DISABLED) || (w->style & WS_DISABLED)) return;
  POINT p = e.pos;
  ScreenToClient(w->hwnd, &p);
  Post(w, WM_MBUTTONDOWN, MouseKeys(), PackPoint(p.x, p.y), e);
}

void Mouse(const InputEvent& e) {
  if (e.button == 2) {
    MiddleButton(e);
    return;
  }
  User& user = TheUser();
  const bool down = e.kind == InputEvent::Kind::ButtonDown;
  const bool up = e.kind == InputEvent::Kind::ButtonUp;
  static constexpr UINT client_msg[2][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                            {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}};
  static constexpr UINT nc_msg[2][3] = {{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
                                        {WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDOWN}};
  const int b = e.button & 1;
  if (Window* cap = user.Find(user.capture)) {
    POINT p = e.pos;
    ScreenToClient(cap->hwnd, &p);
    const UINT m = down ? client_msg[b][0] : up ? client_msg[b][1] : WM_MOUSEMOVE;
    Post(cap, m, MouseKeys(), PackPoint(p.x, p.y), e);
    return;
  }
  if (down) user.alt_alone = false;
  Window* w = OwnWindowAt(e.pos);
  if (!w) return;
  Window* top = TopLevelOf(w);
  if (top->style & WS_DISABLED) {
    // A modal dialog's owner: the click brings the dialog forward instead.
    if (down) {
      if (Window* popup = EnabledPopupOf(top)) {
        ActivateTopLevel(popup, WA_CLICKACTIVE);
        TheDisplay().GiveKeyboard(popup->hwnd);
      }
    }
    return;
  }
  const int hit = static_cast<int>(Send(w, WM_NCHITTEST, 0, PackPoint(e.pos.x, e.pos.y)));
  if (!IsWindow(w->hwnd)) return;
  const UINT plain = down ? client_msg[b][0] : up ? client_msg[b][1] : WM_MOUSEMOVE;
  Send(w, WM_SETCURSOR, w->hwnd.value, MAKELONG(static_cast<WORD>(hit), plain));
  if (!IsWindow(w->hwnd)) return;
  // A click that activates a window gives it the keyboard too (on a bare
  // server nobody else does): the keys held with the click (Ctrl, Shift)
  // and those after it reach it.
  if (down && (user.active != top->hwnd || !user.desktop_focus)) {
    ActivateTopLevel(top, WA_CLICKACTIVE);
    if (IsWindow(top->hwnd)) TheDisplay().GiveKeyboard(top->hwnd);
  }
  if (!IsWindow(w->hwnd)) return;
  bool dbl = false;
  if (down) {
    const auto& last = user.last_click;
    const int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    dbl = last.hwnd == w->hwnd && last.message == plain && e.time - last.time <= kDoubleClickTime &&
          std::abs(e.pos.x - last.pos.x) <= dx && std::abs(e.pos.y - last.pos.y) <= dy;
    // After a double click the next press starts afresh.
    user.last_click = dbl ? User::Click{} : User::Click{w->hwnd, plain, e.time, e.pos};
  }
  if (hit == HTCLIENT) {
    POINT p = e.pos;
    ScreenToClient(w->hwnd, &p);
    UINT m = plain;
    if (dbl && (w->cls->style & CS_DBLCLKS)) m = client_msg[b][2];
    Post(w, m, MouseKeys(), PackPoint(p.x, p.y), e);
  } else {
    const UINT m = down ? nc_msg[b][dbl && b == 0 ? 2 : 0] : up ? nc_msg[b][1] : WM_NCMOUSEMOVE;
    Post(w, m, static_cast<WPARAM>(hit), PackPoint(e.pos.x, e.pos.y), e);
  }
}

// The platform's programs know no wheel: it scrolls the window with a
// vertical scroll bar under the pointer three lines a notch, as its arrows would.
void Wheel(const InputEvent& e) {
  Window* w = OwnWindowAt(e.pos);
  while (w && (!(w->style & WS_VSCROLL) || (w->style & WS_DISABLED)))
    w = w->child() ? TheUser().Find(w->parent) : nullptr;
  if (!w || e.wheel == 0) return;
  const WPARAM code = e.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
  for (int i = 0; i < 3 * std::abs(e.wheel); ++i) Post(w, WM_VSCROLL, code, 0, e);
  Post(w, WM_VSCROLL, SB_ENDSCROLL, 0, e);
}

void NoteButton(const InputEvent& e) {
  if (e.button == 2) return;  // the platform's programs know two buttons
  BYTE& state = TheUser().keys[(e.button & 1) ? VK_RBUTTON : VK_LBUTTON];
  if (e.kind == InputEvent::Kind::ButtonDown) state = static_cast<BYTE>(0x80 | ((state & 1) ^ 1));
  if (e.kind == InputEvent::Kind::ButtonUp) state &= 0x01;
}

// Notes a key in the key state; answers whether it was down before.
bool NoteKey(const InputEvent& e) {
  User& user = TheUser();
  const bool down = e.kind == InputEvent::Kind::KeyDown;
  const BYTE vk = static_cast<BYTE>(e.vk);
  const bool was_down = user.keys[vk] & 0x80;
  if (down) user.keys[vk] = static_cast<BYTE>(0x80 | ((user.keys[vk] & 1) ^ (was_down ? 0 : 1)));
  else user.keys[vk] &= 0x01;
  if (down) user.alt_alone = vk == VK_MENU && (!was_down || user.alt_alone);
  return was_down;
}

// The desktop says which modifiers are held: USER's key state follows it.
void Modifiers(const InputEvent& e) {
  User& user = TheUser();
  const std::pair<BYTE, BYTE> keys[] = {
      {VK_SHIFT, InputEvent::kShiftHeld}, {VK_CONTROL, InputEvent::kCtrlHeld}, {VK_MENU, InputEvent::kAltHeld}};
  for (auto [vk, bit] : keys) {
    if (e.held & bit) user.keys[vk] |= 0x80;
    else user.keys[vk] &= 0x01;
  }
  if (!(e.held & InputEvent::kAltHeld)) user.alt_alone = false;
}

void Key(const InputEvent& e) {
  User& user = TheUser();
  const bool down = e.kind == InputEvent::Kind::KeyDown;
  const BYTE vk = static_cast<BYTE>(e.vk);
  const bool was_down = NoteKey(e);
  Window* target = user.Find(user.focus);
  const bool no_focus = !target;
  if (!target) target = user.Find(user.active);
  if (!target) return;
  const bool alt = user.keys[VK_MENU] & 0x80;
  const bool sys = no_focus || (alt && !(user.keys[VK_CONTROL] & 0x80)) || vk == VK_F10 || vk == VK_MENU;
  LPARAM lp = 1 | (static_cast<LPARAM>(e.scan & 0xFF) << 16);
  if (alt) lp |= 1L << 29;
  if (down ? was_down : true) lp |= 1L << 30;
  if (!down) lp |= 1L << 31;
  DWORD chars = 0;
  if (down) {
    const std::size_t n = std::min<std::size_t>(e.text.size(), 2);
    for (std::size_t i = 0; i < n; ++i) chars |= static_cast<DWORD>(static_cast<BYTE>(e.text[i])) << (8 * i);
    chars |= static_cast<DWORD>(n) << 24;
  }
  const UINT m = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  Post(target, m, vk, lp, e, chars);
}

// The desktop activated a top level (a window manager, the task bar), or
// offers it the keyboard; a modal dialog's owner passes it on to the dialog.
void Focused(const InputEvent& e) {
  User& user = TheUser();
  if (!e.window) {
    // Another program has the keyboard: the active window hears that it is
    // no longer active, its caption says so.
    if (!user.desktop_focus) return;
    user.desktop_focus = false;
    if (Window* a = user.Find(user.active)) {
      Send(a, WM_NCACTIVATE, FALSE, 0);
      Send(a, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    return;
  }
  Window* w = user.Find(e.window);
  if (!w || !w->visible || w->minimized) return;
  Window* target = !(w->style & WS_DISABLED) ? w : EnabledPopupOf(w);
  if (!target) return;
  const bool back = !user.desktop_focus;
  user.desktop_focus = true;
  if (back && user.active == target->hwnd) {
    // Activated again, as when it was activated first: its procedure (or
    // DefWindowProc, which gives itself the focus) decides where the focus goes.
    Send(target, WM_NCACTIVATE, TRUE, 0);
    Send(target, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  ActivateTopLevel(target, WA_ACTIVE);
  // Offered, or given to a disabled owner: the dialog that keeps it disabled takes it.
  if (e.offered || target != w) TheDisplay().GiveKeyboard(target->hwnd);
}

// The desktop lost a part of a top level's picture: shown again from its
// framebuffer, without asking the program to paint.
void Exposed(const InputEvent& e) {
  Window* w = TheUser().Find(e.window);
  if (w && w->surface && ReallyVisible(w)) TheDisplay().Present(w->hwnd, *w->surface, e.rect);
}

}  // namespace

InputEvent NextRawInput() {
  Display& display = TheDisplay();
  InputEvent e;
  for (;;) {
    while (!display.Poll(e)) {
      PresentDirty(true);
      display.Wait();
    }
    // The platform's own loops keep the screen whole and answer drops too.
    if (e.kind == InputEvent::Kind::Exposed) Exposed(e);
    else if (e.kind == InputEvent::Kind::FilesDropped) FilesDropped(e);
    else if (e.kind == InputEvent::Kind::FilesOffered) FilesOffered(e);
    else if (e.kind == InputEvent::Kind::Modifiers) Modifiers(e);
    else break;
  }
  if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp) NoteKey(e);
  if (e.kind == InputEvent::Kind::ButtonDown) TheUser().alt_alone = false;
  NoteButton(e);
  return e;
}

void DispatchInput() {
  if (!HasDisplay()) return;
  Display& display = TheDisplay();
  // Raw input becomes messages only as far as the next message: what comes
  // after it stays raw for a loop its handler may start (moving a window,
  // tracking a menu), as the press that starts such a loop is followed by
  // the moves and the release that belong to it.
  const std::size_t before = TheUser().queue.size();
  InputEvent e;
  while (TheUser().queue.size() == before && display.Poll(e)) {
    switch (e.kind) {
      case InputEvent::Kind::MouseMove:
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp:
        NoteButton(e);
        Mouse(e);
        break;
      case InputEvent::Kind::Wheel: Wheel(e); break;
      case InputEvent::Kind::KeyDown:
      case InputEvent::Kind::KeyUp: Key(e); break;
      case InputEvent::Kind::Text:
        // Committed input-method text: its bytes as characters, lead byte first.
        if (Window* w = TheUser().Find(TheUser().focus)) {
          for (char c : e.text) Post(w, WM_CHAR, static_cast<BYTE>(c), 1, e);
        }
        break;
      case InputEvent::Kind::Close:
        if (Window* w = TheUser().Find(e.window)) Post(w, WM_SYSCOMMAND, SC_CLOSE, 0, e);
        break;
      case InputEvent::Kind::Focused: Focused(e); break;
      case InputEvent::Kind::Exposed: Exposed(e); break;
      case InputEvent::Kind::FilesDropped: FilesDropped(e); break;
      case InputEvent::Kind::FilesOffered: FilesOffered(e); break;
      case InputEvent::Kind::Modifiers: Modifiers(e); break;
      case InputEvent::Kind::Shown:
        if (Window* w = TheUser().Find(e.window); w && w->minimized != (e.show == SW_MINIMIZE))
          ShowWindow(w->hwnd, e.show);
        break;
      case InputEvent::Kind::Placed:
        // The window manager moved or sized it: the program hears of it as of any move.
        if (Window* w = TheUser().Find(e.window); w && !w->minimized && w->rect != e.rect) {
          MoveWindow(w->hwnd, e.rect.left, e.rect.top, e.rect.right - e.rect.left, e.rect.bottom - e.rect.top, TRUE);
        }
        break;
    }
  }
}

}  // namespace plat

using plat::TheUser;

HWND SetFocus(HWND hwnd) {
  plat::User& user = TheUser();
  const HWND old = user.focus;
  plat::Window* w = user.Find(hwnd);
  if (hwnd && !w) return old;
  if (w) {
    plat::Window* top = plat::TopLevelOf(w);
    if (user.active != top->hwnd) plat::ActivateTopLevel(top, WA_ACTIVE);
    if (!IsWindow(hwnd)) return old;
  }
  if (user.focus == hwnd) return old;
  const HWND previous = user.focus;
  user.focus = hwnd;
  if (plat::Window* o = user.Find(previous)) plat::Send(o, WM_KILLFOCUS, hwnd.value, 0);
  if (user.focus == hwnd && w) plat::Send(w, WM_SETFOCUS, previous.value, 0);
  return old;
}

HWND GetFocus() { return TheUser().focus; }

HWND SetCapture(HWND hwnd) {
  const HWND old = TheUser().capture;
  if (!IsWindow(hwnd)) return old;
  TheUser().capture = hwnd;
  plat::TheDisplay().GrabPointer(true);
  return old;
}

void ReleaseCapture() {
  if (!TheUser().capture) return;
  TheUser().capture = nullptr;
  if (plat::HasDisplay()) {
    plat::TheDisplay().GrabPointer(false);
    plat::TheDisplay().DragReleased();
  }
}

HWND GetCapture() { return TheUser().capture; }

void GetCursorPos(LPPOINT point) {
  if (point) *point = plat::TheDisplay().pointer();
}

int GetKeyState(int vk) {
  const BYTE k = TheUser().keys[vk & 0xFF];
  return static_cast<std::int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

int GetAsyncKeyState(int vk) {
  bool down;
  if (vk == VK_LBUTTON) down = plat::TheDisplay().button_down(0);
  else if (vk == VK_RBUTTON) down = plat::TheDisplay().button_down(1);
  else down = TheUser().keys[vk & 0xFF] & 0x80;
  return down ? static_cast<std::int16_t>(0x8000) : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR old = TheUser().cursor;
  TheUser().cursor = cursor;
  if (old != cursor)
    plat::TheDisplay().SetCursor(cursor.value, plat::TheGdi().FindImage(cursor.value, plat::HandleKind::Cursor));
  return old;
}

BOOL DestroyCursor(HCURSOR cursor) {
  if (!plat::DestroyImage(plat::HandleKind::Cursor, cursor.value)) return FALSE;
  // What the display made of a cursor goes with its handle, not its address.
  if (plat::HasDisplay()) plat::TheDisplay().CursorDestroyed(cursor.value);
  return TRUE;
}

void MessageBeep(UINT) { plat::TheDisplay().Bell(); }
