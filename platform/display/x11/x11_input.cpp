// The X11 display's input (see x11.h): X events turned into raw input
// events, keys through the input method, the mouse and its grab, and the
// waits between events.
#include "display/x11/x11.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "text/sjis.h"
#include "win16/user.h"

namespace plat {

// The server of the input method XMODIFIERS names owns the selection
// "@server=NAME" while it runs. Xlib waits for its answers without end, so
// nothing is asked of a server that is gone.
bool X11Display::InputMethodAlive() {
  if (!im_ || !im_real_) return true;
  if (im_server_ == None) {
    const char* modifiers = std::getenv("XMODIFIERS");
    const char* name = modifiers ? std::strstr(modifiers, "@im=") : nullptr;
    if (!name) return true;  // no server named: the locale's own method
    std::string server = std::string("@server=") + (name + 4);
    server.erase(std::min(server.find('@', 1), server.size()));
    im_server_ = XInternAtom(dpy_, server.c_str(), False);
  }
  if (XGetSelectionOwner(dpy_, im_server_) != None) return true;
  InputMethodDied(im_, reinterpret_cast<XPointer>(this), nullptr);
  return false;
}

void X11Display::OpenInputMethod() {
  if (im_ && im_real_) return;
  XSetLocaleModifiers("");
  if (XIM im = XOpenIM(dpy_, nullptr, nullptr, nullptr)) {
    if (im_) {
      for (auto& [h, tw] : tops_) {
        if (tw.ic) XDestroyIC(tw.ic);
        tw.ic = nullptr;
      }
      XCloseIM(im_);
    }
    im_ = im;
    im_real_ = true;
    im_server_ = None;
    XIMCallback died{reinterpret_cast<XPointer>(this), InputMethodDied};
    XSetIMValues(im_, XNDestroyCallback, &died, nullptr);
    for (auto& [h, tw] : tops_) CreateInputContext(tw);
    return;
  }
  // XMODIFIERS names an input method that is not running: plain keys still
  // type, and the method is taken up when it starts.
  if (!im_awaited_) {
    im_awaited_ = XRegisterIMInstantiateCallback(dpy_, nullptr, nullptr, nullptr, InputMethodStarted,
                                                 reinterpret_cast<XPointer>(this));
  }
  if (!im_) {
    XSetLocaleModifiers("@im=none");
    im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
    im_real_ = false;
    for (auto& [h, tw] : tops_) CreateInputContext(tw);
  }
}

void X11Display::CreateInputContext(TopWindow& tw) {
  if (!im_ || tw.ic || !InputMethodAlive()) return;
  tw.ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, tw.xid, XNFocusWindow,
                    tw.xid, nullptr);
  long filter = 0;
  if (tw.ic) XGetICValues(tw.ic, XNFilterEvents, &filter, nullptr);
  XSelectInput(dpy_, tw.xid, x11::kEventMask | filter);
}

// The input method went away (its server ended): its contexts went with it.
void X11Display::InputMethodDied(XIM, XPointer self, XPointer) {
  auto* d = reinterpret_cast<X11Display*>(self);
  for (auto& [h, tw] : d->tops_) tw.ic = nullptr;
  d->im_ = nullptr;
  d->im_real_ = false;
  d->im_died_ = true;  // not reopened from inside Xlib's own callback
}

void X11Display::InputMethodStarted(::Display* dpy, XPointer self, XPointer) {
  auto* d = reinterpret_cast<X11Display*>(self);
  XUnregisterIMInstantiateCallback(dpy, nullptr, nullptr, nullptr, InputMethodStarted, self);
  d->im_awaited_ = false;
  d->OpenInputMethod();
}

bool X11Display::Poll(InputEvent& event) {
  if (im_died_) {
    im_died_ = false;
    OpenInputMethod();
  }
  XdndTimers();
  while (events_.empty() && XPending(dpy_)) {
    XEvent xe;
    XNextEvent(dpy_, &xe);
    const bool key = xe.type == KeyPress || xe.type == KeyRelease;
    if ((!key || InputMethodAlive()) && XFilterEvent(&xe, None)) continue;  // the input method's
    Translate(xe);
  }
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

// One X event: the server's clock taken (for the selections the process
// owns and the XDND messages it sends), then a handler of its kind, which
// queues what USER is to hear of it, if anything.
void X11Display::Translate(XEvent& xe) {
  switch (xe.type) {
    case ButtonPress:
    case ButtonRelease:
      last_time_ = xe.xbutton.time;
      OnButton(xe.xbutton);
      return;
    case MotionNotify: OnMotion(xe); return;
    case KeyPress:
    case KeyRelease:
      last_time_ = xe.xkey.time;
      KeyEvent(xe.xkey, xe.type == KeyPress);
      return;
    case Expose: OnExpose(xe.xexpose); return;
    case MapNotify: OnMap(xe.xmap); return;
    case UnmapNotify: OnUnmap(xe.xunmap); return;
    case FocusIn: OnFocusIn(xe.xfocus); return;
    case FocusOut: OnFocusOut(xe.xfocus); return;
    case MappingNotify: XRefreshKeyboardMapping(&xe.xmapping); return;
    case SelectionRequest: AnswerSelectionRequest(xe.xselectionrequest); return;
    case SelectionNotify: XdndSelectionNotify(xe.xselection); return;
    case ConfigureNotify: OnConfigure(xe); return;
    case SelectionClear:
      if (xe.xselectionclear.selection == clipboard_) clipboard_text_.owns = false;
      if (xe.xselectionclear.selection == XA_PRIMARY) primary_text_.owns = false;
      return;
    case ClientMessage: OnClientMessage(xe.xclient); return;
    default: return;
  }
}

namespace {

InputEvent Of(InputEvent::Kind kind, HWND window) {
  InputEvent e;
  e.kind = kind;
  e.window = window;
  return e;
}

}  // namespace

void X11Display::Queue(InputEvent e) {
  e.time = now();
  events_.push_back(std::move(e));
}

void X11Display::OnButton(const XButtonEvent& b) {
  InputEvent e;
  pointer_root_ = {b.x_root, b.y_root};
  e.pos = ProgramPoint(b.window, b.x, b.y, b.x_root, b.y_root);
  if (b.button == Button4 || b.button == Button5) {
    if (b.type != ButtonPress) return;
    e.kind = InputEvent::Kind::Wheel;
    e.wheel = b.button == Button4 ? 1 : -1;
    Queue(std::move(e));
    return;
  }
  if (b.button != Button1 && b.button != Button2 && b.button != Button3) return;
  e.kind = b.type == ButtonPress ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  e.button = b.button == Button1 ? 0 : b.button == Button3 ? 1 : 2;
  Queue(std::move(e));
}

void X11Display::OnMotion(XEvent& xe) {
  // Moves that follow one another are one move; a press or a release
  // between them keeps its place (a drag starts with the move after it).
  while (XEventsQueued(dpy_, QueuedAlready) > 0) {
    XEvent next;
    XPeekEvent(dpy_, &next);
    if (next.type != MotionNotify || next.xmotion.window != xe.xmotion.window) break;
    XNextEvent(dpy_, &xe);
  }
  last_time_ = xe.xmotion.time;
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  pointer_root_ = {xe.xmotion.x_root, xe.xmotion.y_root};
  e.pos = ProgramPoint(xe.xmotion.window, xe.xmotion.x, xe.xmotion.y, xe.xmotion.x_root, xe.xmotion.y_root);
  Queue(std::move(e));
}

void X11Display::OnExpose(const XExposeEvent& x) {
  // USER shows it again from the framebuffer; the program is not asked to paint.
  const HWND h = HandleOf(x.window);
  if (!h) return;
  InputEvent e = Of(InputEvent::Kind::Exposed, h);
  e.rect = {Down(x.x), Down(x.y), DownUp(x.x + x.width), DownUp(x.y + x.height)};
  Queue(std::move(e));
}

void X11Display::OnMap(const XMapEvent& m) {
  TopWindow* tw = Find(m.window);
  if (!tw) return;
  const HWND h = HandleOf(tw->xid);
  if (tw->own_maps > 0) {
    --tw->own_maps;
  } else if (!tw->mapped) {
    // The window manager restored it from its icon.
    tw->mapped = true;
    InputEvent e = Of(InputEvent::Kind::Shown, h);
    e.show = SW_RESTORE;
    Queue(std::move(e));
    return;
  }
  // Without a window manager nobody else gives the keyboard to the active window.
  if (tw->mapped && h == active_ && !WindowManagerRunning()) {
    XSetInputFocus(dpy_, tw->xid, RevertToParent, CurrentTime);
  }
}

void X11Display::OnUnmap(const XUnmapEvent& u) {
  TopWindow* tw = Find(u.window);
  if (!tw) return;
  if (tw->own_unmaps > 0) {
    --tw->own_unmaps;  // the platform's own
    return;
  }
  if (!tw->mapped || !Iconic(tw->xid)) return;  // a window manager reparenting, not iconifying
  // The window manager iconified it (from a task bar, a key).
  tw->mapped = false;
  InputEvent e = Of(InputEvent::Kind::Shown, HandleOf(tw->xid));
  e.show = SW_MINIMIZE;
  Queue(std::move(e));
}

void X11Display::OnFocusIn(const XFocusChangeEvent& f) {
  TopWindow* tw = Find(f.window);
  if (!tw) return;
  if (tw->ic) XSetICFocus(tw->ic);
  // Keys let go while the keyboard was elsewhere (a window manager's
  // grab for Alt+F4, another program) never reached us: ask the server.
  events_.push_back(HeldModifiers());
  if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
  // A notice that is already out of date (the focus has moved on, perhaps
  // by the platform itself) activates nothing.
  const ::Window focus = KeyboardWindow();
  if (focus != tw->xid) return;
  Queue(Of(InputEvent::Kind::Focused, HandleOf(tw->xid)));
}

void X11Display::OnFocusOut(const XFocusChangeEvent& f) {
  TopWindow* tw = Find(f.window);
  if (!tw) return;
  if (tw->ic) XUnsetICFocus(tw->ic);
  if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyInferior) return;
  // Gone to another program's window (a window manager's included), not
  // to one of ours and not merely to wherever the pointer is.
  const ::Window focus = KeyboardWindow();
  if (focus <= PointerRoot || Find(focus)) return;
  Queue(Of(InputEvent::Kind::Focused, HWND()));  // gone to another program
}

void X11Display::OnConfigure(XEvent& xe) {
  TopWindow* tw = Find(xe.xconfigure.window);
  if (!tw) return;
  while (XCheckTypedWindowEvent(dpy_, xe.xconfigure.window, ConfigureNotify, &xe)) {
  }
  // A reparenting window manager reports the place inside its frame: ask for the root's.
  int x = xe.xconfigure.x, y = xe.xconfigure.y;
  if (!xe.xconfigure.send_event) {
    ::Window child;
    XTranslateCoordinates(dpy_, tw->xid, RootWindow(dpy_, screen_), 0, 0, &x, &y, &child);
  }
  // Scaled, the place is the program pixel the window's corner is in, and
  // the size covers the whole window.
  const RECT placed{Down(x), Down(y), Down(x) + DownUp(xe.xconfigure.width), Down(y) + DownUp(xe.xconfigure.height)};
  if (placed == tw->rect) return;  // where the platform itself put it
  if (placed.right - placed.left != tw->rect.right - tw->rect.left ||
      placed.bottom - placed.top != tw->rect.bottom - tw->rect.top) {
    DropImage(*tw);
  }
  tw->rect = placed;
  InputEvent e = Of(InputEvent::Kind::Placed, HandleOf(tw->xid));
  e.rect = placed;
  Queue(std::move(e));
}

void X11Display::OnClientMessage(const XClientMessageEvent& m) {
  if (XdndMessage(m)) return;
  if (m.message_type != wm_protocols_) return;
  InputEvent e;
  e.window = HandleOf(m.window);
  if (static_cast<Atom>(m.data.l[0]) == wm_take_focus_) {
    // The window manager offers the keyboard: USER says who takes it (the
    // window, or the dialog that keeps it disabled) through GiveKeyboard.
    offered_time_ = static_cast<Time>(m.data.l[1]);
    e.kind = InputEvent::Kind::Focused;
    e.offered = true;
  } else if (static_cast<Atom>(m.data.l[0]) == wm_delete_) {
    e.kind = InputEvent::Kind::Close;
  } else {
    return;
  }
  Queue(std::move(e));
}

void X11Display::KeyEvent(XKeyEvent& ke, bool down) {
  char buf[64];
  KeySym sym = NoSymbol;
  int n = 0;
  TopWindow* tw = Find(ke.window);
  if (down && tw && tw->ic) {
    Status status = 0;
    n = Xutf8LookupString(tw->ic, &ke, buf, sizeof buf - 1, &sym, &status);
    if (status == XBufferOverflow || status == XLookupNone) n = 0;
    if (status == XLookupChars) sym = NoSymbol;  // committed text without a key
  } else {
    n = XLookupString(&ke, buf, sizeof buf - 1, &sym, nullptr);
    if (!down) n = 0;
  }
  buf[std::max(n, 0)] = '\0';
  InputEvent e;
  e.time = now();
  e.pos = pointer();
  e.vk = VirtualKeyOf(sym);
  e.scan = static_cast<WORD>(ke.keycode >= 8 ? ke.keycode - 8 : 0);
  // Delete (and the keypad's, without NumLock) spells DEL: that is an
  // editing key, not a character, as on the platform's keyboard.
  if (n == 1 && buf[0] == 0x7F) n = 0;
  if (n > 0) {
    auto sjis = sjis::FromUtf8(buf);
    if (sjis) e.text = *sjis;
  }
  if (!e.vk) {
    // A key the platform has no virtual key for, or input-method text: characters only.
    if (!down || e.text.empty()) return;
    e.kind = InputEvent::Kind::Text;
  } else {
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  }
  events_.push_back(std::move(e));
}

InputEvent X11Display::HeldModifiers() {
  char keys[32] = {};
  XQueryKeymap(dpy_, keys);
  auto down = [&](KeySym sym) {
    const KeyCode code = XKeysymToKeycode(dpy_, sym);
    return code && (keys[code / 8] & (1 << (code % 8)));
  };
  InputEvent e;
  e.kind = InputEvent::Kind::Modifiers;
  e.time = now();
  if (down(XK_Shift_L) || down(XK_Shift_R)) e.held |= InputEvent::kShiftHeld;
  if (down(XK_Control_L) || down(XK_Control_R)) e.held |= InputEvent::kCtrlHeld;
  if (down(XK_Alt_L) || down(XK_Alt_R) || down(XK_Meta_L) || down(XK_Meta_R)) e.held |= InputEvent::kAltHeld;
  return e;
}

void X11Display::Wait() {
  XFlush(dpy_);
  if (XPending(dpy_)) return;
  pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
  // A drop under way has deadlines of its own: the loop comes back to keep them.
  poll(fds, wake_pipe_[0] >= 0 ? 2 : 1, XdndTimeout());
  char drain[64];
  while (wake_pipe_[0] >= 0 && read(wake_pipe_[0], drain, sizeof drain) > 0) {
  }
}

void X11Display::Pause() {
  XFlush(dpy_);
  if (XPending(dpy_)) return;
  pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
  poll(&fd, 1, 5);
}

void X11Display::Wake() {
  const char b = 1;
  if (wake_pipe_[1] >= 0) [[maybe_unused]]
    auto n = write(wake_pipe_[1], &b, 1);
}

void X11Display::GrabPointer(bool grab) {
  if (!grab) {
    if (grab_) XUngrabPointer(dpy_, CurrentTime);
    grab_ = 0;
    XFlush(dpy_);
    return;
  }
  auto it = tops_.find(active_.value);
  if (it == tops_.end() || !it->second.mapped) return;
  grab_ = it->second.xid;
  XGrabPointer(dpy_, grab_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
               None, cursor_, CurrentTime);
  XFlush(dpy_);
}

void X11Display::Bell() {
  XBell(dpy_, 0);
  XFlush(dpy_);
}

POINT X11Display::pointer() const {
  ::Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(dpy_, RootWindow(dpy_, screen_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {Down(rx), Down(ry)};
}

bool X11Display::button_down(int button) const {
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(dpy_, RootWindow(dpy_, screen_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return mask & (button == 0 ? Button1Mask : Button3Mask);
}

DWORD X11Display::now() const { return x11::MonotonicMs(); }

}  // namespace plat
