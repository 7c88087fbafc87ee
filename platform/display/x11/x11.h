// The X11 display: one X window per visible top level, sized to the whole
// window (the platform draws its own frame and caption, so the window
// manager is asked for no decorations), framebuffers put to the screen with
// MIT-SHM when the server offers it, X input turned into raw input events.
// On a screen with an integer scale (display/scale.h) every X coordinate is
// N times the program's: the conversions are Up, Down, ProgramPoint and
// ScreenPoint, and nothing the display reports is in screen pixels.
// It knows the program's windows only as USER describes them (TopLevel).
// Start reading at X11Display::Open. The class is split by concern:
// x11.cpp windows, presenting and cursors; x11_input.cpp events, keys, the
// mouse and the input method; x11_selection.cpp the clipboard; xdnd.cpp
// files dragged in and out; keys.cpp maps key symbols to virtual keys.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "core/api.h"
#include "display/display.h"

namespace plat {

// The virtual key of an X key symbol, 0 when it has none.
WORD VirtualKeyOf(KeySym sym);

namespace x11 {

// A connection to $DISPLAY, or nullptr. A server too busy to take it (its
// queue of new connections full, as when a desktop starts many programs at
// once) refuses with EAGAIN: it is asked again for up to two seconds. Any
// other refusal is final.
TAMROD_API ::Display* OpenDisplay();

inline constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                   PointerMotionMask | StructureNotifyMask | FocusChangeMask;

// A window property of the given type (AnyPropertyType: any), read whole
// (up to `max_items`): its type, and its items as 8-bit bytes or longs.
struct Property {
  Atom type = None;
  std::string bytes;
  std::vector<long> longs;
  bool complete = true;  // false: there was more than max_items
};
Property ReadProperty(::Display* dpy, ::Window xid, Atom name, Atom type, long max_items, bool remove = false);

std::string Utf8(const std::string& sjis);  // as it stands when it has no UTF-8 form
DWORD MonotonicMs();
// X errors are noted, never fatal; this tells whether one came since the last reset.
bool ErrorSeen(bool reset = false);

}  // namespace x11

class TAMROD_API X11Display final : public Display {
 public:
  // nullptr (after saying why on standard error) when $DISPLAY cannot be opened.
  static std::unique_ptr<X11Display> Open();
  ~X11Display() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  void Present(HWND top, const Surface& surface, const RECT& dirty) override;
  void TopLevelChanged(HWND top, const TopLevel& description) override;
  void TopLevelDestroyed(HWND top) override;
  void ActiveChanged(HWND top) override;
  bool HasInputMethod() const override { return im_ && im_real_; }
  void GiveKeyboard(HWND top) override;
  bool Poll(InputEvent& event) override;
  void Wait() override;
  void Pause() override;
  void Wake() override;
  void SetCursor(WORD cursor, const Image* image) override;
  void CursorDestroyed(WORD cursor) override;
  void GrabPointer(bool grab) override;
  void Bell() override;
  POINT pointer() const override;
  bool button_down(int button) const override;
  DWORD now() const override;
  bool BeginMoveSize(HWND top, int hit, POINT start) override;
  std::vector<ForeignWindow> ForeignWindowsAt(POINT screen) override;
  void SetClipboardText(const std::string& sjis) override { Own(clipboard_, clipboard_text_, sjis); }
  std::optional<std::string> ClipboardText() override { return TextOf(clipboard_, clipboard_text_); }
  void SetPrimaryText(const std::string& sjis) override { Own(XA_PRIMARY, primary_text_, sjis); }
  std::optional<std::string> PrimaryText() override { return TextOf(XA_PRIMARY, primary_text_); }
  void DragOver(std::uint64_t top, std::uint64_t target, POINT screen) override;
  void DragReleased() override;
  bool DropFiles(std::uint64_t top, OutgoingFiles files) override;
  void DropAnswered(bool accepted) override;

 private:
  struct TopWindow {
    ::Window xid = 0;
    TopLevel desc;               // what USER last said of it
    RECT rect{};                 // where the X window is, as far as the display knows
    std::string title;           // the title last set on the X window
    ::Window transient_for = 0;  // the owner's X window, once named
    bool mapped = false;
    // Maps and unmaps the platform asked for whose notices have not come yet:
    // a notice beyond them is the window manager's doing.
    int own_maps = 0, own_unmaps = 0;
    XIC ic = nullptr;
    // The shared-memory image the framebuffer is copied into, when MIT-SHM is used.
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
  };

  // XDND as the source: a drag of the program's over another program's
  // window, and the exchange after the drop until the target is finished.
  struct DragOut {
    ::Window top = 0, target = 0;  // target 0: no XDND in progress
    int version = 5;
    bool awaiting_status = false;               // a position was sent, its status has not come
    bool accepted = false;                      // the target's last status
    std::optional<POINT> unsent;                // a position held back until the status comes
    POINT last{-1, -1};                         // the last position sent or held back: the next goes on a move
    bool released = false;                      // the capture went: unless files come, the target is left
    bool dropping = false;                      // the files were posted: drop when the status allows
    bool dropped = false;                       // XdndDrop sent: waiting for XdndFinished
    DWORD deadline = 0;                         // while dropping or dropped
    OutgoingFiles files;                        // what the target's selection requests get
    std::vector<XSelectionRequestEvent> early;  // requests made before the files were posted
    // A target that looked at the files may still be making up its mind
    // (a file manager reads what they are first): until `patience` a
    // refusal only makes it be asked again, at `ask_at`.
    bool looking = false, ask_pending = false;
    DWORD patience = 0, ask_at = 0;
  };
  // XDND as the target: another program's drag over one of the top levels.
  struct DropIn {
    ::Window source = 0, window = 0;  // source 0: none
    int version = 5;
    Atom type = None;  // the type the drop will be converted to; None: refused
    POINT pos{0, 0};
    bool converting = false, answering = false;
    DWORD deadline = 0;  // while converting
    // A list of files is looked at before the drop, so that files no drive
    // reaches are refused while the source can still show it: the first
    // position's status waits for USER's verdict (at most until `deadline`).
    bool looking = false, offered = false, holding = false;
    std::optional<bool> verdict;
    bool drop_pending = false;  // XdndDrop came while looking: it goes on with the verdict
    Time drop_time = CurrentTime;
  };

  X11Display(::Display* dpy, int scale);
  // The input method (x11_input.cpp): opened with the locale's modifiers;
  // while it is not running (or after it died) plain keys type through
  // "@im=none" and the method is taken up again when it starts.
  void OpenInputMethod();
  void CreateInputContext(TopWindow& tw);
  bool InputMethodAlive();  // false (and the method dropped) once its server is gone
  static void InputMethodDied(XIM, XPointer self, XPointer);
  static void InputMethodStarted(::Display*, XPointer self, XPointer);
  void InternXdndAtoms();
  void SetXdndAware(const TopWindow& tw, bool aware);
  bool XdndMessage(const XClientMessageEvent& m);  // false: not XDND's
  void XdndSend(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4);
  void XdndPosition(POINT screen);
  void XdndDrop();
  void XdndAskAgain();
  void XdndLooking();
  bool LeftButtonReleased();
  void XdndStatus(::Window window, bool accept);
  void XdndDropNow(const TopWindow& tw);
  void OfferAnswered(bool droppable) override;
  void XdndEndDrag();
  void XdndSelectionNotify(const XSelectionEvent& e);
  void AnswerXdndRequest(const XSelectionRequestEvent& request);
  void SendSelectionNotify(const XSelectionRequestEvent& request, Atom property);  // None: refused
  void XdndTimers();
  int XdndTimeout() const;  // ms to the next deadline, -1 for none
  TopWindow* Find(::Window xid);
  HWND HandleOf(::Window xid) const;
  void Create(HWND top, TopWindow& tw, const TopLevel& d);
  void SetTitle(TopWindow& tw, const std::string& sjis);
  void SetSizeHints(const TopWindow& tw, const TopLevel& d);
  void DropImage(TopWindow& tw);
  void Translate(XEvent& xe);  // one handler an event, below
  void Queue(InputEvent e);    // for USER, stamped with the time
  void OnButton(const XButtonEvent& b);
  void OnMotion(XEvent& xe);
  void OnExpose(const XExposeEvent& x);
  void OnMap(const XMapEvent& m);
  void OnUnmap(const XUnmapEvent& u);
  void OnFocusIn(const XFocusChangeEvent& f);
  void OnFocusOut(const XFocusChangeEvent& f);
  void OnConfigure(XEvent& xe);
  void OnClientMessage(const XClientMessageEvent& m);
  void KeyEvent(XKeyEvent& ke, bool down);
  InputEvent HeldModifiers();  // a Modifiers event from the server's keymap
  void AnswerSelectionRequest(const XSelectionRequestEvent& request);
  bool WindowManagerRunning();
  ::Window KeyboardWindow();  // the X window with the keyboard now
  bool KeyboardIsOurs();      // the X focus is on one of the process's windows, or nowhere in particular
  bool Iconic(::Window xid);
  void MakeImage(TopWindow& tw, int width, int height);

  // The screen's scale: an X window, a cursor, an icon is `scale_` times
  // the program's; what X reports is divided down again.
  int scale_ = 1;
  int Up(int v) const { return v * scale_; }
  // A window's side on the screen, from its program edges: never 0, which X refuses.
  unsigned UpSide(LONG from, LONG to) const { return static_cast<unsigned>(Up(std::max<int>(to - from, 1))); }
  RECT Up(const RECT& r) const { return {Up(r.left), Up(r.top), Up(r.right), Up(r.bottom)}; }
  int Down(int v) const;    // the program coordinate of a screen one (rounded down)
  int DownUp(int v) const;  // the same, rounded up (the right or bottom edge of what a rectangle covers)
  // A point of an X event on `xid` (x, y within it; x_root, y_root on the
  // screen): on one of the process's windows the program pixel shown there,
  // wherever the window manager put the window; elsewhere the screen's.
  POINT ProgramPoint(::Window xid, int x, int y, int x_root, int y_root) const;
  // A program point on the screen: where the pointer is when it is over the
  // block that shows the point (a drop lands under the pointer itself).
  POINT ScreenPoint(POINT p) const;
  POINT pointer_root_{-1, -1};  // the pointer on the screen at the latest motion

  ::Display* dpy_;
  int screen_;
  int width_, height_;
  Visual* visual_;
  int depth_;
  bool shm_ = false;
  XIM im_ = nullptr;
  bool im_real_ = false;            // im_ is the desktop's input method, not "@im=none"
  bool im_awaited_ = false;         // waiting for it to start (an instantiate callback is registered)
  bool im_died_ = false;            // its destroy callback came: opened afresh at the next poll
  Atom im_server_ = None;           // the selection its server owns while it runs
  std::map<WORD, TopWindow> tops_;  // by HWND value
  HWND active_;
  ::Window focus_before_ =
      0;  // the X focus when the display opened: where it goes back when the process's windows are gone
  Time offered_time_ = CurrentTime;  // of the window manager's last WM_TAKE_FOCUS
  // A drop's time: the user acted on the program then, and the window the
  // drop opens (shown within a few seconds) asks to be activated with it.
  Time dropped_time_ = CurrentTime;
  DWORD dropped_at_ = 0;
  void ActivateForDrop(TopWindow& tw);
  std::deque<InputEvent> events_;
  std::map<WORD, Cursor> cursors_;  // by cursor handle, until it is destroyed
  Cursor cursor_ = 0;
  ::Window grab_ = 0;
  int wake_pipe_[2] = {-1, -1};
  ::Window selection_window_ = 0;  // owns the CLIPBOARD for the process and receives what others own
  // A selection the process offers: its text, while it owns it.
  struct Offered {
    std::string utf8;
    bool owns = false;
  };
  Offered clipboard_text_, primary_text_;
  void Own(Atom selection, Offered& offered, const std::string& sjis);
  std::optional<std::string> TextOf(Atom selection, const Offered& offered);
  Atom clipboard_, targets_, selection_property_;
  DragOut out_;
  DropIn in_;
  Time last_time_ = CurrentTime;  // of the latest X event that carried one
  Atom xdnd_aware_, xdnd_enter_, xdnd_position_, xdnd_status_, xdnd_leave_, xdnd_drop_, xdnd_finished_, xdnd_selection_,
      xdnd_type_list_, xdnd_copy_, uri_list_, text_plain_utf8_, block_type_, incr_, xdnd_property_, xdnd_look_property_;
  Atom wm_protocols_, wm_delete_, wm_take_focus_, type_combo_, net_wm_name_, net_wm_icon_name_, utf8_string_,
      motif_hints_, net_wm_pid_, net_wm_icon_, net_wm_type_, type_normal_, type_dialog_, type_popup_;
};

}  // namespace plat
