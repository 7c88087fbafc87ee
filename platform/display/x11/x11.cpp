// The X11 display (see x11.h): opening it, the X windows of the top levels,
// presenting their framebuffers, cursors, and other programs' windows.
#include "display/x11/x11.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "display/scale.h"
#include "gdi/gdi.h"
#include "text/sjis.h"
#include "win16/user.h"

namespace plat {
namespace x11 {

// X errors are reported, never fatal: a window that went away between a
// request and its reply must not end the program.
namespace {
bool x_error_seen = false;
}  // namespace

bool ErrorSeen(bool reset) {
  const bool seen = x_error_seen;
  if (reset) x_error_seen = false;
  return seen;
}

int NoteXError(::Display* dpy, XErrorEvent* e) {
  char text[128];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  if (std::getenv("TAMROD_X11_DEBUG"))
    std::fprintf(stderr, "tamrod: X error: %s (request %d)\n", text, e->request_code);
  x_error_seen = true;
  return 0;
}

DWORD MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

std::string Utf8(const std::string& sjis) {
  auto u = sjis::ToUtf8(sjis);
  return u ? *u : sjis;
}

Property ReadProperty(::Display* dpy, ::Window xid, Atom name, Atom type, long max_items, bool remove) {
  Property p;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, xid, name, 0, max_items, remove ? True : False, type, &p.type, &format, &count, &after,
                         &data) == Success &&
      data) {
    p.complete = after == 0;
    if (format == 8) p.bytes.assign(reinterpret_cast<char*>(data), count);
    if (format == 32) p.longs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  }
  if (data) XFree(data);
  return p;
}

::Display* OpenDisplay() {
  for (int tries = 0;; ++tries) {
    errno = 0;
    if (::Display* dpy = XOpenDisplay(nullptr)) return dpy;
    if (errno != EAGAIN || tries == 20) return nullptr;
    const timespec pause{0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace x11

std::unique_ptr<X11Display> X11Display::Open() {
  // The locale matters only to the input method, which needs one it supports.
  if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  XSetLocaleModifiers("");
  ::Display* dpy = x11::OpenDisplay();
  if (!dpy) {
    const int why = errno;
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "tamrod: cannot open the X display %s%s%s%s\n", name && *name ? name : "(DISPLAY is not set)",
                 why ? " (" : "", why ? std::strerror(why) : "", why ? ")" : "");
    return nullptr;
  }
  if (DefaultDepth(dpy, DefaultScreen(dpy)) < 24) {
    std::fprintf(stderr, "tamrod: the X display has fewer than 24 bits per pixel\n");
    XCloseDisplay(dpy);
    return nullptr;
  }
  // The desktop's resources (RESOURCE_MANAGER) say the screen's dots per inch.
  const int scale = ChooseScale(std::getenv("TAMROD_SCALE"), std::getenv("GDK_SCALE"), XGetDefault(dpy, "Xft", "dpi"));
  return std::unique_ptr<X11Display>(new X11Display(dpy, scale));
}

X11Display::X11Display(::Display* dpy, int scale) : scale_(scale), dpy_(dpy) {
  XSetErrorHandler(x11::NoteXError);
  screen_ = DefaultScreen(dpy_);
  width_ = DisplayWidth(dpy_, screen_) / scale_;
  height_ = DisplayHeight(dpy_, screen_) / scale_;
  visual_ = DefaultVisual(dpy_, screen_);
  depth_ = DefaultDepth(dpy_, screen_);
  shm_ = XShmQueryExtension(dpy_) && !std::getenv("TAMROD_NO_SHM");
  OpenInputMethod();
  auto atom = [&](const char* name) { return XInternAtom(dpy_, name, False); };
  wm_protocols_ = atom("WM_PROTOCOLS");
  wm_delete_ = atom("WM_DELETE_WINDOW");
  wm_take_focus_ = atom("WM_TAKE_FOCUS");
  type_combo_ = atom("_NET_WM_WINDOW_TYPE_COMBO");
  net_wm_name_ = atom("_NET_WM_NAME");
  net_wm_icon_name_ = atom("_NET_WM_ICON_NAME");
  utf8_string_ = atom("UTF8_STRING");
  motif_hints_ = atom("_MOTIF_WM_HINTS");
  net_wm_pid_ = atom("_NET_WM_PID");
  net_wm_icon_ = atom("_NET_WM_ICON");
  net_wm_type_ = atom("_NET_WM_WINDOW_TYPE");
  type_normal_ = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  type_dialog_ = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  type_popup_ = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  clipboard_ = atom("CLIPBOARD");
  targets_ = atom("TARGETS");
  selection_property_ = atom("TAMROD_SELECTION");
  InternXdndAtoms();
  int revert = 0;
  XGetInputFocus(dpy_, &focus_before_, &revert);
  selection_window_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen_), 0, 0, 1, 1, 0, 0, 0);
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
}

X11Display::~X11Display() {
  const bool im_alive = InputMethodAlive();  // a dead server's method is left as it is
  for (auto& [h, tw] : tops_) {
    DropImage(tw);
    if (tw.ic && im_alive) XDestroyIC(tw.ic);
    XDestroyWindow(dpy_, tw.xid);
  }
  for (auto& [handle, cursor] : cursors_) XFreeCursor(dpy_, cursor);
  if (im_ && im_alive) XCloseIM(im_);
  if (im_awaited_)
    XUnregisterIMInstantiateCallback(dpy_, nullptr, nullptr, nullptr, InputMethodStarted,
                                     reinterpret_cast<XPointer>(this));
  XDestroyWindow(dpy_, selection_window_);
  XCloseDisplay(dpy_);
  for (int fd : wake_pipe_) {
    if (fd >= 0) close(fd);
  }
}

int X11Display::Down(int v) const { return v >= 0 ? v / scale_ : -((-v + scale_ - 1) / scale_); }

int X11Display::DownUp(int v) const { return -Down(-v); }

// The window's corner is taken from the event itself (x_root - x): the
// place the display knows may already be one the server has not reached.
POINT X11Display::ProgramPoint(::Window xid, int x, int y, int x_root, int y_root) const {
  if (scale_ == 1 || !HandleOf(xid)) return {Down(x_root), Down(y_root)};
  return {Down(x_root - x) + Down(x), Down(y_root - y) + Down(y)};
}

POINT X11Display::ScreenPoint(POINT p) const {
  return {Down(pointer_root_.x) == p.x ? pointer_root_.x : Up(p.x),
          Down(pointer_root_.y) == p.y ? pointer_root_.y : Up(p.y)};
}

X11Display::TopWindow* X11Display::Find(::Window xid) {
  for (auto& [h, tw] : tops_) {
    if (tw.xid == xid) return &tw;
  }
  return nullptr;
}

HWND X11Display::HandleOf(::Window xid) const {
  for (const auto& [h, tw] : tops_) {
    if (tw.xid == xid) return HWND(h);
  }
  return HWND();
}

void X11Display::Create(HWND, TopWindow& tw, const TopLevel& d) {
  // Menus and drop-down lists are popups without a caption: the window
  // manager leaves them alone.
  const bool popup = d.kind == TopLevel::Kind::Popup || d.kind == TopLevel::Kind::DropDown;
  XSetWindowAttributes a{};
  a.background_pixmap = None;
  a.bit_gravity = NorthWestGravity;
  a.override_redirect = popup;
  a.cursor = cursor_;
  a.event_mask = x11::kEventMask;
  tw.rect = d.rect;
  tw.xid =
      XCreateWindow(dpy_, RootWindow(dpy_, screen_), Up(d.rect.left), Up(d.rect.top), UpSide(d.rect.left, d.rect.right),
                    UpSide(d.rect.top, d.rect.bottom), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask | (cursor_ ? CWCursor : 0), &a);
  XClassHint class_hint{const_cast<char*>("tamrod"), const_cast<char*>("Tamrod")};
  XSetClassHint(dpy_, tw.xid, &class_hint);
  SetSizeHints(tw, d);
  Atom protocols[] = {wm_delete_, wm_take_focus_};
  XSetWMProtocols(dpy_, tw.xid, protocols, 2);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(dpy_, tw.xid, &hints);
  const long pid = getpid();
  XChangeProperty(dpy_, tw.xid, net_wm_pid_, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // The platform draws the Windows frame itself: no decorations.
  const long motif[5] = {2, 0, 0, 0, 0};
  XChangeProperty(dpy_, tw.xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  const Atom type = d.kind == TopLevel::Kind::DropDown ? type_combo_
                    : d.kind == TopLevel::Kind::Popup  ? type_popup_
                    : d.kind == TopLevel::Kind::Dialog ? type_dialog_
                                                       : type_normal_;
  XChangeProperty(dpy_, tw.xid, net_wm_type_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  // The class icon, for the task bar and the window switcher: on a scaled
  // screen also at each multiple up to the scale, for a task bar that
  // draws its icons larger.
  if (const Image* icon = d.icon) {
    std::vector<long> data;
    for (int n = 1; n <= scale_; ++n) {
      data.push_back(icon->width * n);
      data.push_back(icon->height * n);
      for (std::uint32_t p : n == 1 ? icon->pixels : Scaled(icon->pixels, icon->width, icon->height, n)) {
        data.push_back(static_cast<long>(p));
      }
    }
    XChangeProperty(dpy_, tw.xid, net_wm_icon_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  }
  CreateInputContext(tw);
}

// The program chose the place and the size. A window with a sizing frame
// goes down to what its frame needs; any other keeps the size it has. On
// a scaled screen a size is a whole number of program pixels.
void X11Display::SetSizeHints(const TopWindow& tw, const TopLevel& d) {
  XSizeHints size{};
  size.flags = PPosition | PSize | PMinSize;
  size.x = Up(d.rect.left);
  size.y = Up(d.rect.top);
  size.width = static_cast<int>(UpSide(d.rect.left, d.rect.right));
  size.height = static_cast<int>(UpSide(d.rect.top, d.rect.bottom));
  size.min_width = d.sizable ? Up(d.min_width) : size.width;
  size.min_height = d.sizable ? Up(d.min_height) : size.height;
  if (!d.sizable) {
    size.flags |= PMaxSize;
    size.max_width = size.width;
    size.max_height = size.height;
  } else if (scale_ > 1) {
    size.flags |= PResizeInc;
    size.width_inc = size.height_inc = scale_;
  }
  XSetWMNormalHints(dpy_, tw.xid, &size);
}

void X11Display::SetTitle(TopWindow& tw, const std::string& sjis) {
  if (tw.title == sjis) return;
  tw.title = sjis;
  const std::string utf8 = x11::Utf8(sjis);
  XChangeProperty(dpy_, tw.xid, net_wm_name_, utf8_string_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  // WM_NAME and WM_ICON_NAME as older tools read them: COMPOUND_TEXT (STRING when ASCII).
  Xutf8SetWMProperties(dpy_, tw.xid, utf8.c_str(), utf8.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
  XChangeProperty(dpy_, tw.xid, net_wm_icon_name_, utf8_string_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void X11Display::TopLevelChanged(HWND top, const TopLevel& d) {
  TopWindow& tw = tops_[top.value];
  const bool made = !tw.xid;
  if (made) Create(top, tw, d);
  if (made ? d.accepts_files : d.accepts_files != tw.desc.accepts_files) SetXdndAware(tw, d.accepts_files);
  // An owned window stays above its owner under every window manager: its
  // owner's X window is named as soon as there is one.
  if (auto owner = tops_.find(d.owner.value);
      d.owner && owner != tops_.end() && owner->second.xid && tw.transient_for != owner->second.xid) {
    XSetTransientForHint(dpy_, tw.xid, owner->second.xid);
    tw.transient_for = owner->second.xid;
  }
  tw.desc = d;
  if (tw.rect != d.rect) {
    if (tw.rect.right - tw.rect.left != d.rect.right - d.rect.left ||
        tw.rect.bottom - tw.rect.top != d.rect.bottom - d.rect.top) {
      DropImage(tw);
    }
    tw.rect = d.rect;
    if (!d.sizable) SetSizeHints(tw, d);  // its one size is the new one
    XMoveResizeWindow(dpy_, tw.xid, Up(d.rect.left), Up(d.rect.top), UpSide(d.rect.left, d.rect.right),
                      UpSide(d.rect.top, d.rect.bottom));
  }
  SetTitle(tw, d.title);
  if (d.shown && !tw.mapped) {
    XMapRaised(dpy_, tw.xid);
    tw.mapped = true;
    ++tw.own_maps;
    ActivateForDrop(tw);
  } else if (!d.shown && tw.mapped) {
    ++tw.own_unmaps;
    // Minimized under a window manager: its icon, from which the user restores it.
    if (d.minimized && WindowManagerRunning()) XIconifyWindow(dpy_, tw.xid, screen_);
    else XUnmapWindow(dpy_, tw.xid);
    tw.mapped = false;
  } else if (d.shown && d.on_top) {
    XRaiseWindow(dpy_, tw.xid);
  }
  XFlush(dpy_);
}

void X11Display::TopLevelDestroyed(HWND top) {
  auto it = tops_.find(top.value);
  if (it == tops_.end()) return;
  DropImage(it->second);
  if (it->second.ic && InputMethodAlive()) XDestroyIC(it->second.ic);
  // A window with the keyboard that goes hears no FocusOut, nor do the
  // others: under a window manager, which decides where the keyboard goes
  // now, the process has it no longer until a FocusIn says so.
  const ::Window focus = KeyboardWindow();
  if (focus == it->second.xid && WindowManagerRunning()) {
    InputEvent left;
    left.kind = InputEvent::Kind::Focused;
    events_.push_back(left);
  }
  XDestroyWindow(dpy_, it->second.xid);
  if (grab_ == it->second.xid) grab_ = 0;
  if (in_.window == it->second.xid) {
    if (in_.source) XdndSend(in_.source, xdnd_finished_, static_cast<long>(in_.window), 0, None, 0, 0);
    in_ = DropIn{};
  }
  tops_.erase(it);
  // The last window gone (an instance that only asked something): the
  // keyboard goes back where it was before, when that window is still shown.
  XWindowAttributes a;
  if (tops_.empty() && focus_before_ > PointerRoot && !WindowManagerRunning() && KeyboardIsOurs() &&
      XGetWindowAttributes(dpy_, focus_before_, &a) && a.map_state == IsViewable) {
    XSetInputFocus(dpy_, focus_before_, RevertToParent, CurrentTime);
  }
  XFlush(dpy_);
}

::Window X11Display::KeyboardWindow() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

bool X11Display::KeyboardIsOurs() {
  const ::Window focus = KeyboardWindow();
  return focus == None || focus == PointerRoot || focus == RootWindow(dpy_, screen_) || Find(focus);
}

// Without a window manager nobody else moves the keyboard: when USER
// activates another top level (a dialog closed, a window hidden) the X focus
// follows it, rather than falling back to the root.
void X11Display::ActiveChanged(HWND top) {
  active_ = top;
  auto it = tops_.find(top.value);
  if (it == tops_.end() || !it->second.mapped || WindowManagerRunning() || !KeyboardIsOurs()) return;
  XSetInputFocus(dpy_, it->second.xid, RevertToParent, CurrentTime);
  XFlush(dpy_);
}

// A window a drop opened (the registration of a dropped file) is what the
// user works with next, but the keyboard is still with the drag source the
// button was pressed on. The window manager is asked to activate it, with
// the drop's time so that its focus-stealing rules know the user acted
// (EWMH _NET_ACTIVE_WINDOW from an application). Without one, the active
// window takes the keyboard when it is shown (MapNotify).
void X11Display::ActivateForDrop(TopWindow& tw) {
  if (dropped_time_ == CurrentTime || now() - dropped_at_ > 5000 || KeyboardIsOurs() || !WindowManagerRunning()) return;
  const long user_time = static_cast<long>(std::exchange(dropped_time_, CurrentTime));
  XChangeProperty(dpy_, tw.xid, XInternAtom(dpy_, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&user_time), 1);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = tw.xid;
  m.xclient.message_type = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
  m.xclient.format = 32;
  m.xclient.data.l[0] = 1;  // from an application
  m.xclient.data.l[1] = user_time;
  auto active = tops_.find(active_.value);
  m.xclient.data.l[2] = active != tops_.end() && active->second.mapped ? static_cast<long>(active->second.xid) : 0;
  XSendEvent(dpy_, RootWindow(dpy_, screen_), False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
}

void X11Display::GiveKeyboard(HWND top) {
  auto it = tops_.find(top.value);
  if (it == tops_.end() || !it->second.mapped) return;
  XSetInputFocus(dpy_, it->second.xid, RevertToParent, offered_time_);
  offered_time_ = CurrentTime;  // that offer is answered; a later call is the process's own
  XFlush(dpy_);
}

void X11Display::DropImage(TopWindow& tw) {
  if (!tw.image) return;
  XShmDetach(dpy_, &tw.shm);
  XDestroyImage(tw.image);
  shmdt(tw.shm.shmaddr);
  tw.image = nullptr;
}

// The shared-memory image a top level's framebuffer is copied into, of the
// window's size on the screen; none when the server cannot share memory
// (one on another machine), and plain XPutImage is used from then on.
void X11Display::MakeImage(TopWindow& tw, int width, int height) {
  tw.image = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &tw.shm,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!tw.image) return;
  tw.shm.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(tw.image->bytes_per_line) * tw.image->height, IPC_CREAT | 0600);
  tw.shm.shmaddr = tw.image->data =
      static_cast<char*>(tw.shm.shmid >= 0 ? shmat(tw.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1));
  tw.shm.readOnly = False;
  x11::ErrorSeen(true);
  const bool attached = tw.shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(dpy_, &tw.shm);
  XSync(dpy_, False);
  if (tw.shm.shmid >= 0) shmctl(tw.shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  if (!attached || x11::ErrorSeen()) {
    if (tw.shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(tw.shm.shmaddr);
    tw.image->data = nullptr;
    XDestroyImage(tw.image);
    tw.image = nullptr;
    shm_ = false;
  }
}

// The dirty rectangle goes to the screen once, scaled on the way when the
// screen is: each program pixel an N x N block of the image.
void X11Display::Present(HWND top, const Surface& surface, const RECT& dirty) {
  auto it = tops_.find(top.value);
  if (it == tops_.end() || !it->second.mapped) return;
  TopWindow& tw = it->second;
  const RECT r = Intersect(dirty, surface.bounds());
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  const auto surface_stride = static_cast<std::size_t>(surface.width());
  const auto ux = static_cast<unsigned>(Up(cx)), uy = static_cast<unsigned>(Up(cy));
  GC gc = DefaultGC(dpy_, screen_);
  if (shm_ && !tw.image) MakeImage(tw, Up(surface.width()), Up(surface.height()));
  if (tw.image && tw.image->bits_per_pixel == 32) {
    const auto image_stride = static_cast<std::size_t>(tw.image->bytes_per_line) / 4;
    auto* pixels = reinterpret_cast<std::uint32_t*>(tw.image->data) +
                   static_cast<std::size_t>(Up(r.top)) * image_stride + Up(r.left);
    if (scale_ == 1) {
      for (int y = r.top; y < r.bottom; ++y, pixels += image_stride) {
        std::memcpy(pixels, surface.row(y) + r.left, static_cast<std::size_t>(cx) * 4);
      }
    } else {
      ScaleBlock(surface.row(r.top) + r.left, surface_stride, cx, cy, scale_, pixels, image_stride);
    }
    XShmPutImage(dpy_, tw.xid, gc, tw.image, Up(r.left), Up(r.top), Up(r.left), Up(r.top), ux, uy, False);
    XSync(dpy_, False);  // the server has read the segment before it is written again
    return;
  }
  // The framebuffer's pixels are 0x00RRGGBB words: a 24-bit ZPixmap as they
  // stand, or the rectangle's scaled copy.
  std::vector<std::uint32_t> scaled;
  const std::uint32_t* data = surface.row(0);
  int width = surface.width(), height = surface.height(), x = r.left, y = r.top;
  if (scale_ > 1) {
    scaled.resize(static_cast<std::size_t>(ux) * uy);
    ScaleBlock(surface.row(r.top) + r.left, surface_stride, cx, cy, scale_, scaled.data(), ux);
    data = scaled.data();
    width = static_cast<int>(ux);
    height = static_cast<int>(uy);
    x = y = 0;
  }
  XImage* image = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(data)), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  if (!image) return;
  XPutImage(dpy_, tw.xid, gc, image, x, y, Up(r.left), Up(r.top), ux, uy);
  image->data = nullptr;  // the surface's, not the image's
  XDestroyImage(image);
  XFlush(dpy_);
}

void X11Display::SetCursor(WORD handle, const Image* image) {
  Cursor cursor = 0;
  if (handle && image) {
    auto it = cursors_.find(handle);
    if (it == cursors_.end()) {
      // A two-colour X cursor: dark pixels black, light ones white, alpha as
      // the mask; on a scaled screen drawn as large as the program's pixels.
      const int width = Up(image->width), height = Up(image->height);
      const std::vector<std::uint32_t> pixels =
          scale_ == 1 ? image->pixels : Scaled(image->pixels, image->width, image->height, scale_);
      const int stride = (width + 7) / 8;
      std::vector<char> source(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)),
          mask(source.size());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const std::uint32_t p =
              pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
          const auto lum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
          const std::size_t at = static_cast<std::size_t>(y) * stride + x / 8;
          if ((p >> 24) >= 0x80) {
            mask[at] = static_cast<char>(mask[at] | (1 << (x % 8)));
            if (lum < 384) source[at] = static_cast<char>(source[at] | (1 << (x % 8)));
          }
        }
      }
      const ::Window root = RootWindow(dpy_, screen_);
      const auto cx = static_cast<unsigned>(width), cy = static_cast<unsigned>(height);
      Pixmap src = XCreateBitmapFromData(dpy_, root, source.data(), cx, cy);
      Pixmap msk = XCreateBitmapFromData(dpy_, root, mask.data(), cx, cy);
      XColor black{}, white{};
      white.red = white.green = white.blue = 0xFFFF;
      black.flags = white.flags = DoRed | DoGreen | DoBlue;
      it = cursors_
               .emplace(handle,
                        XCreatePixmapCursor(dpy_, src, msk, &black, &white, static_cast<unsigned>(Up(image->hot_x)),
                                            static_cast<unsigned>(Up(image->hot_y))))
               .first;
      XFreePixmap(dpy_, src);
      XFreePixmap(dpy_, msk);
    }
    cursor = it->second;
  }
  if (cursor == cursor_) return;
  cursor_ = cursor;
  for (auto& [h, tw] : tops_) {
    if (cursor) XDefineCursor(dpy_, tw.xid, cursor);
    else XUndefineCursor(dpy_, tw.xid);
  }
  if (grab_)
    XChangeActivePointerGrab(dpy_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, cursor_, CurrentTime);
  XSync(dpy_, False);  // shown at once, also while the program does not return to its loop
}

void X11Display::CursorDestroyed(WORD handle) {
  auto it = cursors_.find(handle);
  if (it == cursors_.end()) return;
  if (it->second == cursor_) {
    // Still shown: the windows fall back to the default until the next SetCursor.
    for (auto& [h, tw] : tops_) XUndefineCursor(dpy_, tw.xid);
    cursor_ = 0;
  }
  XFreeCursor(dpy_, it->second);
  cursors_.erase(it);
  XFlush(dpy_);
}

// Whether the left button was let go since the press being handled: its
// release waits among this display's events or the server's, or the
// pointer says so.
bool X11Display::LeftButtonReleased() {
  if (std::any_of(events_.begin(), events_.end(),
                  [](const InputEvent& e) { return e.kind == InputEvent::Kind::ButtonUp && e.button == 0; })) {
    return true;
  }
  XSync(dpy_, False);
  XEvent xe;
  bool released = false;
  auto look = [](::Display*, XEvent* e, XPointer found) -> Bool {
    if (e->type == ButtonRelease && e->xbutton.button == Button1) *reinterpret_cast<bool*>(found) = true;
    return False;  // looked at, left in the queue
  };
  XCheckIfEvent(dpy_, &xe, look, reinterpret_cast<XPointer>(&released));
  if (released) return true;
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(dpy_, RootWindow(dpy_, screen_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return !(mask & Button1Mask);
}

bool X11Display::BeginMoveSize(HWND top, int hit, POINT start) {
  auto it = tops_.find(top.value);
  if (it == tops_.end() || !WindowManagerRunning()) return false;
  // A click that is already over (a tap, or press and release at once) moves
  // nothing: the window manager would wait for a release that has come.
  if (LeftButtonReleased()) return false;
  // Is _NET_WM_MOVERESIZE among what the window manager supports?
  const Atom moveresize = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
  const auto supported =
      x11::ReadProperty(dpy_, RootWindow(dpy_, screen_), XInternAtom(dpy_, "_NET_SUPPORTED", False), XA_ATOM, 4096)
          .longs;
  if (std::find(supported.begin(), supported.end(), static_cast<long>(moveresize)) == supported.end()) return false;
  // The window manager's directions: corners and sides clockwise from the top left, then move.
  long direction;
  switch (hit) {
    case HTTOPLEFT: direction = 0; break;
    case HTTOP: direction = 1; break;
    case HTTOPRIGHT: direction = 2; break;
    case HTRIGHT: direction = 3; break;
    case HTBOTTOMRIGHT: direction = 4; break;
    case HTBOTTOM: direction = 5; break;
    case HTBOTTOMLEFT: direction = 6; break;
    case HTLEFT: direction = 7; break;
    case HTCAPTION: direction = 8; break;
    default: return false;
  }
  XUngrabPointer(dpy_, CurrentTime);  // the press's own grab: the window manager takes the pointer
  XEvent xe{};
  xe.xclient.type = ClientMessage;
  xe.xclient.window = it->second.xid;
  xe.xclient.message_type = moveresize;
  xe.xclient.format = 32;
  const POINT at = ScreenPoint(start);
  xe.xclient.data.l[0] = at.x;
  xe.xclient.data.l[1] = at.y;
  xe.xclient.data.l[2] = direction;
  xe.xclient.data.l[3] = Button1;
  xe.xclient.data.l[4] = 1;  // from a normal application
  XSendEvent(dpy_, RootWindow(dpy_, screen_), False, SubstructureRedirectMask | SubstructureNotifyMask, &xe);
  XFlush(dpy_);
  return true;
}

std::vector<ForeignWindow> X11Display::ForeignWindowsAt(POINT point) {
  // The windows at the point from the root down, the topmost at each level.
  const ::Window root = RootWindow(dpy_, screen_);
  const POINT screen = ScreenPoint(point);
  std::vector<::Window> path;
  ::Window at = root, child = 0;
  int x, y;
  while (path.size() < 64 && XTranslateCoordinates(dpy_, root, at, screen.x, screen.y, &x, &y, &child) && child) {
    path.push_back(child);
    at = child;
  }
  // Over the process's own windows (under a window manager, inside its frames).
  if (path.empty() || std::any_of(path.begin(), path.end(), [&](::Window w) { return Find(w) != nullptr; })) return {};
  // The program's own top level is the one a window manager gave WM_STATE
  // (under its frame); without a window manager, the root's child.
  const Atom wm_state = XInternAtom(dpy_, "WM_STATE", False), xdnd_aware = XInternAtom(dpy_, "XdndAware", False);
  std::size_t top = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (x11::ReadProperty(dpy_, path[i], wm_state, AnyPropertyType, 1).type != None) {
      top = i;
      break;
    }
  }
  std::vector<ForeignWindow> chain;
  for (std::size_t i = path.size(); i-- > top;) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, path[i], &a)) return {};
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy_, path[i], root, 0, 0, &rx, &ry, &child);
    ForeignWindow f;
    f.id = path[i];
    f.rect = {Down(rx), Down(ry), DownUp(rx + a.width), DownUp(ry + a.height)};
    f.accepts_files = x11::ReadProperty(dpy_, path[i], xdnd_aware, XA_ATOM, 1).type != None;
    chain.push_back(f);
  }
  return chain;
}

// ICCCM: a window manager that iconifies a window says so in its WM_STATE.
bool X11Display::Iconic(::Window xid) {
  const Atom wm_state = XInternAtom(dpy_, "WM_STATE", False);
  const auto state = x11::ReadProperty(dpy_, xid, wm_state, wm_state, 2).longs;
  return !state.empty() && state[0] == IconicState;
}

bool X11Display::WindowManagerRunning() {
  return x11::ReadProperty(dpy_, RootWindow(dpy_, screen_), XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False),
                           XA_WINDOW, 1)
             .longs.size() == 1;
}

}  // namespace plat
