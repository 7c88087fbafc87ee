// The X11 display on a private Xvfb: a window appears at its size and with
// the framebuffer's pixels, clicks and keys from xdotool reach the window
// procedure as the right messages, typed text arrives as WM_CHAR, capture
// takes the buttons over other windows, copy and paste go through the X
// CLIPBOARD, and SetCursor changes the X cursor at once.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>
#include <functional>
#include <sys/wait.h>
#include <spawn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "display/display.h"
#include "display/scale.h"
#include "gdi/gdi.h"
#include "tests/helpers/fixture.h"
#include "tests/helpers/xvfb.h"
#include "user/user.h"
#include "win16/shell.h"
#include "win16/user.h"

namespace {

std::vector<MSG> seen;

LRESULT CALLBACK Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_KEYDOWN || message == WM_CHAR ||
      message == WM_MOVE || message == WM_SIZE) {
    seen.push_back(MSG{hwnd, message, wParam, lParam, 0, {}, 0});
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    TextOut(dc, 4, 4, "検索 X11", 8);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<testhelpers::Xvfb>(screen_);
    display_ = xvfb_->display();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("TAMROD_DISPLAY");
    unsetenv("XMODIFIERS");
    unsetenv("GDK_SCALE");
    if (scale_ > 1) setenv("TAMROD_SCALE", std::to_string(scale_).c_str(), 1);
    else unsetenv("TAMROD_SCALE");
    peer_ = testhelpers::OpenDisplay(display_);
    ASSERT_TRUE(peer_);

    // As a program's first GetMessage would: the screen in the program's pixels.
    ASSERT_EQ(plat::TheDisplay().width(), DisplayWidth(peer_, DefaultScreen(peer_)) / scale_);

    WNDCLASS wc{};
    wc.lpfnWndProc = Recorder;
    wc.hCursor = LoadCursor(HINSTANCE(), MAKEINTRESOURCE(IDC_ARROW));
    wc.hIcon = LoadIcon(HINSTANCE(), MAKEINTRESOURCE(IDI_HAND));
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH).value);
    wc.lpszClassName = "X11Test";
    ASSERT_TRUE(RegisterClass(&wc));
    hwnd_ = CreateWindow("X11Test", "X11 テスト", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 40, 30, 300,
                         200, HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(hwnd_);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    Pump([&] { return Find() != 0; });
  }

  void TearDown() override {
    plat::SetDisplay(nullptr);  // its connection goes before the server does
    if (peer_) XCloseDisplay(peer_);
    xvfb_.reset();
  }

  // How many screen pixels of the w x h area at (x, y) differ from the test
  // window's framebuffer, each of its pixels shown as an n x n block.
  int ScreenDiffersFromFramebuffer(int x, int y, int w, int h, int n) {
    XImage* shot = XGetImage(peer_, DefaultRootWindow(peer_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                             AllPlanes, ZPixmap);
    const plat::Window* window = plat::TheUser().Find(hwnd_);
    if (!shot || !window || !window->surface) {
      ADD_FAILURE() << "no screenshot or no framebuffer";
      if (shot) XDestroyImage(shot);
      return -1;
    }
    int differ = 0;
    for (int sy = 0; sy < h; ++sy) {
      for (int sx = 0; sx < w; ++sx)
        differ += (XGetPixel(shot, sx, sy) & 0xFFFFFF) != window->surface->at(sx / n, sy / n);
    }
    XDestroyImage(shot);
    return differ;
  }

  // Runs the message loop until `done` holds, or about `ms` milliseconds.
  template <typename F>
  static bool Pump(F done, int ms = 3000) {
    for (int i = 0; i < ms / 5; ++i) {
      MSG msg;
      while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (done()) return true;
      usleep(5000);
    }
    return false;
  }

  static bool Seen(UINT message, WPARAM wParam) {
    for (const MSG& m : seen) {
      if (m.message == message && m.wParam == wParam) return true;
    }
    return false;
  }

  // The test's window as the X server has it: this process's viewable one
  // with that caption.
  ::Window Find(const char8_t* title = u8"X11 テスト") {
    ::Window root, parent, *children = nullptr;
    unsigned n = 0;
    ::Window found = 0;
    XQueryTree(peer_, DefaultRootWindow(peer_), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(peer_, children[i], &a) && a.map_state == IsViewable &&
          Property(children[i], "_NET_WM_PID").size() == sizeof(long)) {
        long pid = 0;
        std::memcpy(&pid, Property(children[i], "_NET_WM_PID").data(), sizeof pid);
        if (pid == getpid() && Property(children[i], "_NET_WM_NAME") == reinterpret_cast<const char*>(title))
          found = children[i];
      }
    }
    if (children) XFree(children);
    return found;
  }

  std::string Property(::Window xid, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(peer_, xid, XInternAtom(peer_, name, False), 0, 1 << 16, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      value.assign(reinterpret_cast<char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
      XFree(data);
    }
    return value;
  }

  // Another program owning a selection: a thread that answers the first
  // request for it (within 3 s) with `utf8` as UTF8_STRING.
  std::thread AnswerOneRequest(const std::string& utf8) {
    return std::thread([this, utf8] {
      const Atom type = XInternAtom(peer_, "UTF8_STRING", False);
      for (int waited = 0; waited < 3000; waited += 10) {
        while (XPending(peer_)) {
          XEvent e;
          XNextEvent(peer_, &e);
          if (e.type != SelectionRequest) continue;
          XChangeProperty(peer_, e.xselectionrequest.requestor, e.xselectionrequest.property, type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
          XSelectionEvent reply{};
          reply.type = SelectionNotify;
          reply.requestor = e.xselectionrequest.requestor;
          reply.selection = e.xselectionrequest.selection;
          reply.target = e.xselectionrequest.target;
          reply.property = e.xselectionrequest.property;
          XSendEvent(peer_, reply.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
          XFlush(peer_);
          return;
        }
        usleep(10000);
      }
    });
  }

  static void Xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

  const char* screen_ = "800x600x24";
  int scale_ = 1;
  std::unique_ptr<testhelpers::Xvfb> xvfb_;
  std::string display_;
  ::Display* peer_ = nullptr;
  HWND hwnd_;
};

// The same window on a 4K screen at TAMROD_SCALE=2.
class X11AtTwice : public X11 {
 protected:
  X11AtTwice() {
    screen_ = "3840x2160x24";
    scale_ = 2;
  }
};

TEST_F(X11, TheWindowAppearsAtItsSizeWithTheFramebuffersPixels) {
  const ::Window xid = Find();
  ASSERT_NE(xid, 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(peer_, xid, &a));
  EXPECT_EQ(a.x, 40);
  EXPECT_EQ(a.y, 30);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(Property(xid, "_NET_WM_NAME"), reinterpret_cast<const char*>(u8"X11 テスト")) << "the caption in UTF-8";
  // The class icon: width, height, then 0xAARRGGBB pixels, one to a long.
  const std::string icon = Property(xid, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), (2 + 32 * 32) * sizeof(long));
  const long* words = reinterpret_cast<const long*>(icon.data());
  EXPECT_EQ(words[0], 32);
  EXPECT_EQ(words[1], 32);
  const plat::Image* hand =
      plat::TheGdi().FindImage(LoadIcon(HINSTANCE(), MAKEINTRESOURCE(IDI_HAND)).value, plat::HandleKind::Icon);
  ASSERT_TRUE(hand);
  EXPECT_EQ(static_cast<std::uint32_t>(words[2 + 16 * 32 + 16]), hand->pixels[16 * 32 + 16]);
  // What the server shows is the window's framebuffer, pixel for pixel.
  Pump([] { return false; }, 200);  // let every paint reach the screen
  EXPECT_EQ(ScreenDiffersFromFramebuffer(40, 30, 300, 200, 1), 0);
}

TEST_F(X11, ClicksAndKeysBecomeMessages) {
  Xdotool("mousemove 140 150 click 1");
  ASSERT_TRUE(Pump([] { return Seen(WM_LBUTTONUP, 0); })) << "the click";
  EXPECT_TRUE(Seen(WM_LBUTTONDOWN, MK_LBUTTON));
  RECT client;
  GetClientRect(hwnd_, &client);
  POINT p{140, 150};
  ScreenToClient(hwnd_, &p);
  bool at_point = false;
  for (const MSG& m : seen)
    at_point |= m.message == WM_LBUTTONDOWN && LOWORD(m.lParam) == p.x && HIWORD(m.lParam) == p.y;
  EXPECT_TRUE(at_point) << "client coordinates of the click";
  Xdotool("type ab");
  Xdotool("key Return");
  ASSERT_TRUE(Pump([] { return Seen(WM_KEYDOWN, VK_RETURN); }));
  EXPECT_TRUE(Seen(WM_KEYDOWN, 'A'));
  EXPECT_TRUE(Seen(WM_CHAR, 'a'));
  EXPECT_TRUE(Seen(WM_CHAR, 'b'));
}

TEST_F(X11, CaptureTakesTheButtonsOverTheRoot) {
  // Not the X server's own grab of a press: the click starts outside every window of ours.
  seen.clear();
  SetCapture(hwnd_);
  Xdotool("mousemove 700 500 click 1");
  EXPECT_TRUE(Pump([] { return Seen(WM_LBUTTONUP, 0); })) << "released over the root window";
  ReleaseCapture();
  POINT p{700, 500};
  ScreenToClient(hwnd_, &p);
  bool at_point = false;
  for (const MSG& m : seen)
    at_point |= m.message == WM_LBUTTONDOWN && LOWORD(m.lParam) == p.x && HIWORD(m.lParam) == p.y;
  EXPECT_TRUE(at_point) << "the press, in the capturing window's client coordinates";
}

TEST_F(X11, ThePlatformsOwnLoopMovesAndSizesWithoutAWindowManager) {
  seen.clear();
  Xdotool("mousemove 190 44 mousedown 1 mousemove 200 54 mousemove 240 94 mouseup 1");
  ASSERT_TRUE(Pump([] { return Seen(WM_MOVE, 0); })) << "moved by its caption";
  ::Window xid = Find();
  XWindowAttributes a;
  ASSERT_TRUE(Pump([&] { return XGetWindowAttributes(peer_, xid, &a) && a.x == 90 && a.y == 80; }, 1000))
      << "the X window went along: " << a.x << "," << a.y;
  seen.clear();
  // The bottom right corner of the frame, now at (90 + 300, 80 + 200).
  Xdotool("mousemove 388 278 mousedown 1 mousemove 398 288 mousemove 438 318 mouseup 1");
  ASSERT_TRUE(Pump([] {
    for (const MSG& m : seen) {
      if (m.message == WM_SIZE && m.wParam == SIZE_RESTORED) return true;
    }
    return false;
  })) << "sized by its frame";
  ASSERT_TRUE(Pump([&] { return XGetWindowAttributes(peer_, xid, &a) && a.width == 350 && a.height == 240; }, 1000))
      << a.width << "x" << a.height;
}

TEST_F(X11, TheEditControlsCopyAndPasteUseTheDesktopsClipboard) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, hwnd_, HMENU(5), HINSTANCE(),
                           nullptr);
  SetWindowText(edit, "abc表");
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 100));
  SendMessage(edit, WM_CHAR, 0x03, 0);  // Ctrl+C
  const ::Window root = DefaultRootWindow(peer_);
  const ::Window other = XCreateSimpleWindow(peer_, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False), utf8 = XInternAtom(peer_, "UTF8_STRING", False),
             property = XInternAtom(peer_, "PEER_PROPERTY", False);
  XConvertSelection(peer_, clipboard, utf8, property, other, CurrentTime);
  XFlush(peer_);
  XEvent xe;
  ASSERT_TRUE(Pump([&] { return XCheckTypedWindowEvent(peer_, other, SelectionNotify, &xe); }))
      << "the copy is offered";
  ASSERT_EQ(xe.xselection.property, property);
  EXPECT_EQ(Property(other, "PEER_PROPERTY"), reinterpret_cast<const char*>(u8"abc表")) << "in UTF-8";

  // Another program copies; the edit control pastes its text.
  XSetSelectionOwner(peer_, clipboard, other, CurrentTime);
  XFlush(peer_);
  Pump([] { return false; }, 100);  // the platform hears that it lost the clipboard
  std::thread owner = AnswerOneRequest(reinterpret_cast<const char*>(u8"日本x"));
  SetWindowText(edit, "");
  SendMessage(edit, WM_CHAR, 0x16, 0);  // Ctrl+V
  owner.join();
  char text[32];
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "日本x") << "in Shift-JIS";
}

// Text selected in an edit control is the desktop's PRIMARY selection, and
// the middle button pastes another program's PRIMARY selection into it.
TEST_F(X11, SelectingSetsThePrimarySelectionAndTheMiddleButtonPastesIt) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, hwnd_, HMENU(5), HINSTANCE(),
                           nullptr);
  SetWindowText(edit, "abc表");
  SetFocus(edit);
  Pump([] { return false; }, 200);
  Xdotool("key --delay 30 Home shift+End");
  const ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
  const Atom primary = XA_PRIMARY, utf8 = XInternAtom(peer_, "UTF8_STRING", False),
             property = XInternAtom(peer_, "PEER_PROPERTY", False);
  ASSERT_TRUE(Pump([&] {
    const ::Window owner = XGetSelectionOwner(peer_, primary);
    return owner != None && owner != other;
  })) << "the selection is offered";
  XConvertSelection(peer_, primary, utf8, property, other, CurrentTime);
  XFlush(peer_);
  XEvent xe;
  ASSERT_TRUE(Pump([&] { return XCheckTypedWindowEvent(peer_, other, SelectionNotify, &xe); }));
  ASSERT_EQ(xe.xselection.property, property);
  EXPECT_EQ(Property(other, "PEER_PROPERTY"), reinterpret_cast<const char*>(u8"abc表"));

  // Another program selects text; a middle click in the edit pastes it there.
  XSetSelectionOwner(peer_, primary, other, CurrentTime);
  XFlush(peer_);
  Pump([] { return false; }, 100);  // the platform hears that it lost the selection
  std::thread owner = AnswerOneRequest(reinterpret_cast<const char*>(u8"日本x"));
  SetWindowText(edit, "");
  POINT at{100, 12};
  ClientToScreen(edit, &at);
  Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 2");
  char text[32] = "";
  const bool pasted = Pump([&] {
    GetWindowText(edit, text, sizeof text);
    return text[0] != '\0';
  });
  owner.join();
  ASSERT_TRUE(pasted) << "the middle click pasted";
  EXPECT_STREQ(text, "日本x");
}

TEST_F(X11, AWindowManagerThatCanMoveWindowsIsAskedTo) {
  // Another client plays a window manager that supports _NET_WM_MOVERESIZE.
  const ::Window root = DefaultRootWindow(peer_);
  const ::Window check = XCreateSimpleWindow(peer_, root, 0, 0, 1, 1, 0, 0, 0);
  XChangeProperty(peer_, root, XInternAtom(peer_, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  const Atom moveresize = XInternAtom(peer_, "_NET_WM_MOVERESIZE", False);
  XChangeProperty(peer_, root, XInternAtom(peer_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&moveresize), 1);
  XSelectInput(peer_, root, SubstructureNotifyMask);
  XSync(peer_, False);
  const ::Window xid = Find();
  // A press on the caption and one on the bottom right corner, held.
  for (const auto& [x, y, direction] : {std::tuple{190, 44, 8L}, std::tuple{338, 228, 4L}}) {
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    XEvent xe;
    ASSERT_TRUE(Pump([&] { return XCheckTypedEvent(peer_, ClientMessage, &xe) != False; })) << x << "," << y;
    EXPECT_EQ(xe.xclient.message_type, moveresize);
    EXPECT_EQ(xe.xclient.window, xid);
    EXPECT_EQ(xe.xclient.data.l[0], x);
    EXPECT_EQ(xe.xclient.data.l[1], y);
    EXPECT_EQ(xe.xclient.data.l[2], direction);
    Xdotool("mouseup 1");
  }
  // A click on the caption with press and release at once (a tap) is over
  // before a move could begin: nothing is asked.
  Xdotool("mousemove 190 44 click 1");
  XEvent xe;
  EXPECT_FALSE(Pump([&] { return XCheckTypedEvent(peer_, ClientMessage, &xe) != False; }, 500)) << "no move for a tap";
}

TEST_F(X11, AMoveBySomeoneElseReachesTheProgram) {
  // What a window manager does, done by another client.
  seen.clear();
  XMoveResizeWindow(peer_, Find(), 100, 120, 320, 220);
  XFlush(peer_);
  ASSERT_TRUE(Pump([] { return Seen(WM_SIZE, SIZE_RESTORED); }));
  EXPECT_TRUE(Seen(WM_MOVE, 0));
  RECT r;
  GetWindowRect(hwnd_, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 220);
  const plat::Window* w = plat::TheUser().Find(hwnd_);
  EXPECT_EQ(w->surface->width(), 320) << "the framebuffer follows";
}

TEST_F(X11, MinimizedAndRestored) {
  ShowWindow(hwnd_, SW_MINIMIZE);
  EXPECT_TRUE(Pump([&] { return Find() == 0; }, 1000)) << "no window manager: the window leaves the screen";
  ShowWindow(hwnd_, SW_RESTORE);
  ASSERT_TRUE(Pump([&] { return Find() != 0; }, 1000));
  EXPECT_FALSE(IsIconic(hwnd_));
  // A window manager's iconify, done by another client: the program hears of it.
  const ::Window xid = Find();
  const Atom wm_state = XInternAtom(peer_, "WM_STATE", False);
  const long iconic[2] = {IconicState, 0};
  XChangeProperty(peer_, xid, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(iconic),
                  2);
  XUnmapWindow(peer_, xid);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return IsIconic(hwnd_) != FALSE; }, 1000));
  // And restores it from its icon.
  XMapWindow(peer_, xid);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return IsIconic(hwnd_) == FALSE; }, 1000));
}

TEST_F(X11, TheScreenshotToolWritesTheWholeScreen) {
  Pump([] { return false; }, 200);
  const std::string out = testhelpers::FreshDirectory("x11_test_shot") / "screen.png";
  ASSERT_EQ(std::system((std::string(TAMROD_XSHOT) + " " + out).c_str()), 0);
  FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char head[24] = {};
  EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  std::remove(out.c_str());
  EXPECT_EQ(std::memcmp(head, "\x89PNG", 4), 0);
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 800) << "the width of the screen";
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 600);
}

TEST_F(X11, APointOverAnotherProgramAnswersAHandleForItsWindow) {
  // Another program: a top level that takes drops (XdndAware), with a child inside.
  const ::Window root = DefaultRootWindow(peer_);
  const ::Window other = XCreateSimpleWindow(peer_, root, 500, 300, 100, 80, 0, 0, 0);
  const ::Window inner = XCreateSimpleWindow(peer_, other, 10, 10, 50, 40, 0, 0, 0);
  const long version = 5;
  XChangeProperty(peer_, other, XInternAtom(peer_, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XMapWindow(peer_, inner);
  XMapWindow(peer_, other);
  XSync(peer_, False);

  const HWND h = WindowFromPoint({515, 315});
  ASSERT_TRUE(h);
  EXPECT_NE(h, hwnd_);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "the child does not take drops";
  const HWND top = GetParent(h);
  ASSERT_TRUE(top);
  EXPECT_EQ(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
  EXPECT_FALSE(GetParent(top));
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 500);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 380);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 510);
  EXPECT_EQ(r.top, 310);
  EXPECT_EQ(WindowFromPoint({590, 370}), top) << "outside the child";
  EXPECT_EQ(WindowFromPoint({515, 315}), h) << "the same handle again";
  EXPECT_EQ(WindowFromPoint({140, 150}), hwnd_) << "this program's own window";
  EXPECT_FALSE(WindowFromPoint({700, 550})) << "the root";
}

TEST_F(X11, TheDesktopsFocusActivatesTheWindow) {
  HWND second = CreateWindow("X11Test", "second", WS_OVERLAPPED | WS_CAPTION, 400, 300, 200, 150, HWND(), HMENU(),
                             HINSTANCE(), nullptr);
  ShowWindow(second, SW_SHOWNORMAL);
  // Shown, active, and given the X focus by the platform (no window manager here).
  ASSERT_TRUE(Pump([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer_, &focus, &revert);
    return GetActiveWindow() == second && focus != 0 && focus == Find(u8"second");
  }));
  // What a window manager does on a click on its task bar.
  XSetInputFocus(peer_, Find(), RevertToParent, CurrentTime);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return GetActiveWindow() == hwnd_; }));
  DestroyWindow(second);
}

TEST_F(X11, SetCursorChangesTheXCursorAtOnce) {
  Xdotool("mousemove 140 150");
  Pump([] { return false; }, 200);
  SetCursor(LoadCursor(HINSTANCE(), MAKEINTRESOURCE(IDC_ARROW)));
  XFixesCursorImage* before = XFixesGetCursorImage(peer_);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->xhot, 0);
  XFree(before);
  // No message is taken from here on: a busy program.
  SetCursor(LoadCursor(HINSTANCE(), MAKEINTRESOURCE(IDC_WAIT)));
  XFixesCursorImage* now = XFixesGetCursorImage(peer_);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->xhot, 7) << "the hourglass's hot spot";
  EXPECT_EQ(now->yhot, 9);
  EXPECT_EQ(now->width, 32);
  XFree(now);
}

TEST_F(X11, AnXCursorLivesAsLongAsItsHandleNotItsPicture) {
  Xdotool("mousemove 140 150");
  Pump([] { return false; }, 200);
  plat::Display& display = plat::TheDisplay();
  // One picture object, as memory freed with one cursor handle may hold the next one's.
  plat::Image picture;
  picture.pixels.assign(32 * 32, 0xFF000000);
  picture.hot_x = picture.hot_y = 1;
  auto hot = [&] {
    XFixesCursorImage* c = XFixesGetCursorImage(peer_);
    const std::pair<int, int> at = c ? std::pair<int, int>(c->xhot, c->yhot) : std::pair<int, int>(-1, -1);
    if (c) XFree(c);
    return at;
  };
  display.SetCursor(0x4000, &picture);
  EXPECT_EQ(hot(), std::make_pair(1, 1));
  display.CursorDestroyed(0x4000);
  picture.pixels.assign(32 * 32, 0xFFFFFFFF);
  picture.hot_x = picture.hot_y = 5;
  display.SetCursor(0x4001, &picture);
  EXPECT_EQ(hot(), std::make_pair(5, 5)) << "the new handle's own cursor";
  display.SetCursor(0, nullptr);
  display.CursorDestroyed(0x4001);
}

TEST_F(X11, OnlyATopLevelThatTakesFilesIsXdndAware) {
  const ::Window xid = Find();
  auto version = [&] {
    const std::string v = Property(xid, "XdndAware");
    long n = -1;
    if (v.size() == sizeof n) std::memcpy(&n, v.data(), sizeof n);
    return n;
  };
  EXPECT_EQ(version(), -1) << "no XdndAware before DragAcceptFiles";
  DragAcceptFiles(hwnd_, TRUE);
  EXPECT_TRUE(Pump([&] { return version() == 5; })) << "XDND version 5";
  DragAcceptFiles(hwnd_, FALSE);
  EXPECT_TRUE(Pump([&] { return version() == -1; }));
}

// A drop target written as file managers write theirs: at the first position
// it asks for the files and refuses until it has looked at them, then says
// yes unasked; it takes a drop by asking again and finishing. The source must
// drop whenever the target asks: before the drag is let go, or after the
// files were posted but before its refusal arrived.
TEST_F(X11, ATargetThatLooksAtTheFilesFirstGetsThemWheneverItAsks) {
  auto atom = [&](const char* name) { return XInternAtom(peer_, name, False); };
  const ::Window target = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 500, 300, 100, 80, 0, 0, 0);
  const long version = 5;
  XChangeProperty(peer_, target, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XMapWindow(peer_, target);
  XSync(peer_, False);
  plat::Display& display = plat::TheDisplay();
  const std::string uris = "file:///tmp/A.TXT\r\n";

  enum class Asks { BeforeTheRelease, AfterTheFilesArePosted };
  for (Asks asks : {Asks::BeforeTheRelease, Asks::AfterTheFilesArePosted}) {
    SCOPED_TRACE(asks == Asks::BeforeTheRelease ? "asks before the release" : "asks after the files are posted");
    struct {
      ::Window source = 0;
      bool asked = false, looked = false, dropping = false, finished = false, left = false;
      int positions = 0;
      std::string got;
    } t;
    // An XDND message from the target to the source: data.l[1] and the action.
    auto tell = [&](const char* type, long flags, bool copy, int action_at) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = t.source;
      e.xclient.message_type = atom(type);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(target);
      e.xclient.data.l[1] = flags;
      e.xclient.data.l[action_at] = copy ? static_cast<long>(atom("XdndActionCopy")) : None;
      XSendEvent(peer_, t.source, False, NoEventMask, &e);
    };
    auto status = [&](bool yes) { tell("XdndStatus", yes ? 3 : 2, yes, 4); };
    auto convert = [&] {
      XConvertSelection(peer_, atom("XdndSelection"), atom("text/uri-list"), atom("GOT"), target, CurrentTime);
    };
    // The target's side, as far as its events go.
    auto serve = [&] {
      while (XPending(peer_)) {
        XEvent e;
        XNextEvent(peer_, &e);
        if (e.type == SelectionNotify && e.xselection.requestor == target) {
          const std::string data = e.xselection.property == None ? "" : Property(target, "GOT");
          if (t.dropping) {
            t.got = data;
            tell("XdndFinished", 1, true, 2);
            t.finished = true;
          } else {
            t.looked = !data.empty();
            status(t.looked);
          }
        } else if (e.type == ClientMessage && e.xclient.window == target) {
          const Atom type = e.xclient.message_type;
          if (type == atom("XdndEnter")) t.source = static_cast<::Window>(e.xclient.data.l[0]);
          if (type == atom("XdndLeave")) t.left = true;
          if (type == atom("XdndPosition")) {
            ++t.positions;
            if (!t.asked) convert();
            t.asked = true;
            status(t.looked);
          }
          if (type == atom("XdndDrop")) {
            t.dropping = true;
            convert();
          }
        }
      }
      XFlush(peer_);
    };

    display.DragOver(target, target, {520, 320});
    if (asks == Asks::BeforeTheRelease) {
      // The target has asked and refused before the button comes up; whether
      // the program has read either yet is the race a desktop has.
      ASSERT_TRUE(Pump([&] { return serve(), t.asked; }));
      XSync(peer_, False);
    }
    display.DragReleased();
    plat::OutgoingFiles files;
    files.uri_list = uris;
    ASSERT_TRUE(display.DropFiles(target, std::move(files)));
    EXPECT_TRUE(Pump([&] { return serve(), t.finished || t.left; }, 10000));
    EXPECT_TRUE(t.looked);
    EXPECT_FALSE(t.left) << "the target was left after " << t.positions << " positions";
    EXPECT_TRUE(t.dropping);
    EXPECT_EQ(t.got, uris);
    EXPECT_GE(t.positions, 2) << "it heard the position again once it had looked";
    // The source is done with the drag once it lets go of the selection.
    EXPECT_TRUE(Pump([&] { return XGetSelectionOwner(peer_, atom("XdndSelection")) == None; }));
  }
  XDestroyWindow(peer_, target);
}

// Keys that type nothing on the platform's keyboard type nothing here either:
// Delete deletes, the keypad edits or types digits as NumLock says.
TEST_F(X11, EditingKeysFromTheXKeyboardEditAndTypeNoControlCharacters) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, hwnd_,
                           HMENU(5), HINSTANCE(), nullptr);
  SetFocus(edit);
  auto text = [&] {
    char buf[64];
    GetWindowText(edit, buf, sizeof buf);
    return std::string(buf);
  };
  Xdotool("mousemove 140 150");
  const struct {
    const char* keys;
    const char* after;
  } cases[] = {
      {"a b c Home Delete", "bc"},
      {"a b c KP_Home KP_Delete", "bc"},  // NumLock off: the keypad's Home and Delete
      {"a b c BackSpace Left BackSpace", "b"},
      {"a Tab Escape Return b", "ab"},                    // no control characters in the text
      {"Num_Lock KP_1 KP_Decimal KP_2 Num_Lock", "1.2"},  // NumLock on: digits
  };
  for (const auto& c : cases) {
    SetWindowText(edit, "");
    Xdotool(std::string("key --delay 20 ") + c.keys);
    EXPECT_TRUE(Pump([&] { return text() == c.after; }, 2000)) << c.keys << ": " << text();
    EXPECT_EQ(text().find('\x7F'), std::string::npos) << c.keys;
  }
  DestroyWindow(edit);
}

// A modifier let go while the keyboard was elsewhere (under a window
// manager's grab for Alt+F4, in another program) is up when it comes back.
TEST_F(X11, TheKeyStateFollowsTheServerWhenTheKeyboardComesBack) {
  XSetInputFocus(peer_, Find(), RevertToParent, CurrentTime);
  XFlush(peer_);
  Xdotool("mousemove 140 150");
  for (const char* key : {"alt", "ctrl", "shift"}) {
    const int vk = key[0] == 'a' ? VK_MENU : key[0] == 'c' ? VK_CONTROL : VK_SHIFT;
    Xdotool(std::string("keydown ") + key);
    ASSERT_TRUE(Pump([&] { return GetKeyState(vk) < 0; })) << key << " held";
    XSetInputFocus(peer_, None, RevertToNone, CurrentTime);  // the keyboard goes nowhere we hear of
    XFlush(peer_);
    Xdotool(std::string("keyup ") + key);
    XSetInputFocus(peer_, Find(), RevertToParent, CurrentTime);  // and comes back
    XFlush(peer_);
    EXPECT_TRUE(Pump([&] { return GetKeyState(vk) >= 0; })) << key << " is up again";
  }
}

// Without a window manager the keyboard follows USER's active window when
// a top level goes or hides, instead of falling back to the root.
TEST_F(X11, WhenATopLevelGoesTheKeyboardGoesToTheWindowActivatedNext) {
  auto focus = [&] {
    ::Window f = 0;
    int revert = 0;
    XGetInputFocus(peer_, &f, &revert);
    return f;
  };
  for (bool destroy : {false, true}) {
    HWND second = CreateWindow("X11Test", "second", WS_OVERLAPPED | WS_CAPTION, 400, 300, 200, 150, hwnd_, HMENU(),
                               HINSTANCE(), nullptr);
    ShowWindow(second, SW_SHOWNORMAL);
    ASSERT_TRUE(Pump([&] { return focus() != 0 && focus() == Find(u8"second"); }))
        << "the owned window has the keyboard";
    if (destroy) DestroyWindow(second);
    else ShowWindow(second, SW_HIDE);
    EXPECT_TRUE(Pump([&] { return GetActiveWindow() == hwnd_ && focus() == Find(); }))
        << (destroy ? "destroyed" : "hidden");
    if (!destroy) DestroyWindow(second);
  }
}

// While another program has the keyboard the active window's caption is drawn inactive.
TEST_F(X11, TheCaptionTurnsInactiveWhileAnotherProgramHasTheKeyboard) {
  auto caption = [&] {
    XImage* image = XGetImage(peer_, DefaultRootWindow(peer_), 40 + 150, 30 + 10, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0xFFFFFFFF;
    if (image) XDestroyImage(image);
    return p;
  };
  XSetInputFocus(peer_, Find(), RevertToParent, CurrentTime);
  XFlush(peer_);
  ASSERT_TRUE(Pump([&] { return caption() == 0x000080; })) << "active: navy";
  const ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 500, 400, 100, 80, 0, 0, 0);
  XMapWindow(peer_, other);
  XSync(peer_, False);
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return caption() == 0xFFFFFF; })) << "another program's window has the keyboard";
  EXPECT_EQ(GetActiveWindow(), hwnd_) << "still the process's active window";
  XSetInputFocus(peer_, Find(), RevertToParent, CurrentTime);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return caption() == 0x000080; })) << "back";
  XDestroyWindow(peer_, other);
}

TEST_F(X11, TheSizeHintsSayWhatIsTrue) {
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(peer_, Find(), &hints, &supplied));
  EXPECT_EQ(hints.flags & (USPosition | USSize), 0) << "the user chose neither";
  EXPECT_EQ(hints.flags & (PPosition | PSize | PMinSize), PPosition | PSize | PMinSize);
  EXPECT_EQ(hints.x, 40);
  EXPECT_EQ(hints.width, 300);
  EXPECT_EQ(hints.height, 200);
  EXPECT_GT(hints.min_width, 0);
  EXPECT_LT(hints.min_width, 300);
  EXPECT_EQ(hints.flags & PMaxSize, 0) << "a sizing frame";
}

TEST_F(X11, TheTitleIsCompoundTextForOldToolsAndUtf8ForNewOnes) {
  for (const char* name : {"WM_NAME", "WM_ICON_NAME"}) {
    XTextProperty text{};
    ASSERT_TRUE(XGetTextProperty(peer_, Find(), &text, XInternAtom(peer_, name, False))) << name;
    EXPECT_EQ(text.encoding, XInternAtom(peer_, "COMPOUND_TEXT", False)) << name;
    char** list = nullptr;
    int count = 0;
    ASSERT_EQ(Xutf8TextPropertyToTextList(peer_, &text, &list, &count), Success);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0], reinterpret_cast<const char*>(u8"X11 テスト")) << name;
    XFreeStringList(list);
    XFree(text.value);
  }
  EXPECT_EQ(Property(Find(), "_NET_WM_NAME"), reinterpret_cast<const char*>(u8"X11 テスト"));
  EXPECT_EQ(Property(Find(), "_NET_WM_ICON_NAME"), reinterpret_cast<const char*>(u8"X11 テスト"));
}

TEST_F(X11AtTwice, EachProgramPixelIsATwoByTwoBlockAndInputComesBackInProgramPixels) {
  const ::Window xid = Find();
  ASSERT_NE(xid, 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(peer_, xid, &a));
  EXPECT_EQ(std::make_tuple(a.x, a.y, a.width, a.height), std::make_tuple(80, 60, 600, 400));
  RECT r;
  GetWindowRect(hwnd_, &r);
  EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(40, 30, 340, 230))
      << "the program's own";
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(peer_, xid, &hints, &supplied));
  EXPECT_EQ(std::make_tuple(hints.x, hints.width, hints.height), std::make_tuple(80, 600, 400));
  EXPECT_EQ(hints.min_width % 2, 0);
  EXPECT_EQ(hints.flags & PResizeInc, PResizeInc) << "sized by whole program pixels";
  EXPECT_EQ(hints.width_inc, 2);

  // The icon at 32 and at 64 pixels, the larger each pixel doubled.
  const std::string icon = Property(xid, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), (2 + 32 * 32 + 2 + 64 * 64) * sizeof(long));
  const long* words = reinterpret_cast<const long*>(icon.data());
  const long* big = words + 2 + 32 * 32;
  EXPECT_EQ(std::make_pair(big[0], big[1]), std::make_pair(64L, 64L));
  const plat::Image* hand =
      plat::TheGdi().FindImage(LoadIcon(HINSTANCE(), MAKEINTRESOURCE(IDI_HAND)).value, plat::HandleKind::Icon);
  ASSERT_TRUE(hand);
  int icon_differ = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x)
      icon_differ += static_cast<std::uint32_t>(big[2 + y * 64 + x]) !=
                     hand->pixels[static_cast<std::size_t>(y / 2) * 32 + static_cast<std::size_t>(x / 2)];
  }
  EXPECT_EQ(icon_differ, 0);

  // The screen shows framebuffer pixel (x, y) at (2x, 2y) to (2x+1, 2y+1).
  Pump([] { return false; }, 200);
  EXPECT_EQ(ScreenDiffersFromFramebuffer(80, 60, 600, 400, 2), 0);

  // A click on either pixel of a block is a click on its program pixel.
  POINT p{140, 150};
  ScreenToClient(hwnd_, &p);
  for (const char* at : {"280 300", "281 301"}) {
    seen.clear();
    Xdotool(std::string("mousemove ") + at + " click 1");
    ASSERT_TRUE(Pump([] { return Seen(WM_LBUTTONUP, 0); })) << at;
    bool at_point = false;
    for (const MSG& m : seen)
      at_point |= m.message == WM_LBUTTONDOWN && LOWORD(m.lParam) == p.x && HIWORD(m.lParam) == p.y;
    EXPECT_TRUE(at_point) << "the click at " << at << " is at client " << p.x << "," << p.y;
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  EXPECT_EQ(std::make_pair(pointer.x, pointer.y), std::make_pair(140, 150));

  // The cursor is drawn twice as large, its hot spot with it.
  SetCursor(LoadCursor(HINSTANCE(), MAKEINTRESOURCE(IDC_WAIT)));
  XFixesCursorImage* cursor = XFixesGetCursorImage(peer_);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(std::make_tuple(cursor->width, cursor->xhot, cursor->yhot), std::make_tuple(64, 14, 18));
  XFree(cursor);

  // Another program's window, 200 x 160 screen pixels at (1000, 600), is
  // 100 x 80 program pixels at (500, 300).
  const ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 1000, 600, 200, 160, 0, 0, 0);
  XMapWindow(peer_, other);
  XSync(peer_, False);
  const HWND foreign = WindowFromPoint({515, 315});
  ASSERT_TRUE(foreign);
  EXPECT_NE(foreign, hwnd_);
  GetWindowRect(foreign, &r);
  EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(500, 300, 600, 380));
  XDestroyWindow(peer_, other);
}

TEST(X11Scale, TheScaleIsTheVariablesElseTheDesktopsElseTheScreensDotsPerInch) {
  for (const char* good : {"1", "2", "3"}) EXPECT_EQ(plat::ParseScale(good), good[0] - '0');
  for (const char* bad : {"", "0", "4", "7", "2x", "02", " 2", "-1"}) EXPECT_FALSE(plat::ParseScale(bad)) << bad;
  struct Case {
    const char *tamrod, *gdk, *dpi;
    int scale;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 1}, {"3", "2", "192", 3},           {"7", "2", nullptr, 2},
      {"", nullptr, "192", 2},        {nullptr, "2", "96", 2},        {nullptr, "5", nullptr, 3},
      {nullptr, "0", "192", 2},       {nullptr, "x", "96", 1},        {nullptr, nullptr, "167", 1},
      {nullptr, nullptr, "168", 2},   {nullptr, nullptr, "264.0", 3}, {nullptr, nullptr, "192x", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::ChooseScale(c.tamrod, c.gdk, c.dpi), c.scale)
        << (c.tamrod ? c.tamrod : "-") << " " << (c.gdk ? c.gdk : "-") << " " << (c.dpi ? c.dpi : "-");
  }

  // The desktop's resources on the screen say 192 dpi, and nothing else is set.
  testhelpers::Xvfb xvfb("3840x2160x24");
  ASSERT_FALSE(xvfb.display().empty());
  ::Display* peer = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(peer);
  testhelpers::SetDesktopResources(peer, "Xft.dpi:\t192\nXft.antialias:\t1\n");
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  unsetenv("TAMROD_DISPLAY");
  unsetenv("TAMROD_SCALE");
  unsetenv("GDK_SCALE");
  EXPECT_EQ(plat::TheDisplay().width(), 1920);
  EXPECT_EQ(plat::TheDisplay().height(), 1080);
  plat::SetDisplay(nullptr);
  XCloseDisplay(peer);
}

// A real input method server (uim-xim) that dies while the program runs:
// typing goes on without it, and it is taken up again when it starts anew.
class InputMethodServer {
 public:
  explicit InputMethodServer(::Display* x) : x_(x) {
    // Started with the test's environment: its display, locale and input method.
    const char* argv[] = {"uim-xim", nullptr};
    if (posix_spawnp(&pid_, "uim-xim", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~InputMethodServer() { Kill(); }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // It has said on the root window that it serves.
  bool Announced() {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "XIM_SERVERS", False), 0, 16, False, XA_ATOM, &type,
                       &format, &count, &after, &data);
    bool found = false;
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(x_, reinterpret_cast<Atom*>(data)[i]);
      const bool ours = name && std::strcmp(name, "@server=uim") == 0;
      if (name) XFree(name);
      // Its selection has an owner only while it runs.
      found |= ours && XGetSelectionOwner(x_, reinterpret_cast<Atom*>(data)[i]) != None;
    }
    if (data) XFree(data);
    return found;
  }

 private:
  ::Display* x_;
  pid_t pid_ = -1;
};

TEST(X11InputMethod, TypingGoesOnWhenTheInputMethodDiesAndItIsTakenUpAgainWhenItReturns) {
  testhelpers::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("XMODIFIERS", "@im=uim", 1);
  unsetenv("TAMROD_DISPLAY");
  // uim-xim with anthy serves Japanese locales: one made for the test, in a folder of its own.
  const std::string locales = testhelpers::FreshDirectory("x11_im_locale").string();
  testhelpers::Shell("localedef -i ja_JP -f UTF-8 " + locales + "/ja_JP.UTF-8 2>&1");
  setenv("LOCPATH", locales.c_str(), 1);
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  ::Display* peer = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(peer);
  auto im = std::make_unique<InputMethodServer>(peer);
  auto wait = [](const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      MSG msg;
      while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (done()) return true;
      usleep(10000);
    }
    return false;
  };
  ASSERT_TRUE(wait([&] { return im->Announced(); })) << "uim-xim runs";
  plat::Display& display = plat::TheDisplay();
  HWND edit = CreateWindow("EDIT", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 40, 40, 200, 24, HWND(), HMENU(), HINSTANCE(),
                           nullptr);
  SetFocus(edit);
  auto text = [&] {
    char buf[64];
    GetWindowText(edit, buf, sizeof buf);
    return std::string(buf);
  };
  auto type = [&](const char* keys) {
    testhelpers::Shell(std::string("xdotool mousemove 100 50 key --delay 20 ") + keys);
  };
  EXPECT_TRUE(wait([&] { return display.HasInputMethod(); })) << "connected";
  type("a b");
  EXPECT_TRUE(wait([&] { return text() == "ab"; })) << text();

  im->Kill();
  EXPECT_TRUE(wait([&] { return !display.HasInputMethod(); })) << "it went";
  type("c d");
  EXPECT_TRUE(wait([&] { return text() == "abcd"; })) << "typed without it: " << text();

  im = std::make_unique<InputMethodServer>(peer);
  ASSERT_TRUE(wait([&] { return im->Announced(); }));
  EXPECT_TRUE(wait([&] { return display.HasInputMethod(); })) << "taken up again";
  type("e f");
  EXPECT_TRUE(wait([&] { return text() == "abcdef"; })) << text();
  DestroyWindow(edit);
  im.reset();
  plat::SetDisplay(nullptr);
  XCloseDisplay(peer);
}

}  // namespace
