// USER's state: window classes, windows, the message queue, focus, capture,
// activation and input state. The API functions of win16/user.h live in
// window.cpp (classes, windows, geometry), queue.cpp (messages), input.cpp
// (keyboard, mouse, focus, capture, cursor), paint.cpp (invalidation and
// painting), nonclient.cpp (frames, captions, metrics, hit tests, the
// move and size loop) and defwindow.cpp (DefWindowProc).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api.h"
#include "core/handles.h"
#include "gdi/surface.h"
#include "win16/user.h"

namespace plat {

class Display;
struct InputEvent;
struct TopLevel;
struct ForeignWindow;

struct WindowClass {
  std::string name;  // Shift-JIS, as registered
  UINT style = 0;
  WINDOWPROC proc = nullptr;
  HINSTANCE instance;
  HICON icon;
  HCURSOR cursor;
  HBRUSH background;
  std::string menu_name;  // empty: none, or the number in menu_id
  WORD menu_id = 0;
  int window_extra = 0;
};

// Per-window state a control keeps beside the window (list box items ...).
class ControlState {
 public:
  virtual ~ControlState() = default;
};

class Window final : public HandleObject {
 public:
  HWND hwnd;
  std::shared_ptr<WindowClass> cls;
  WINDOWPROC proc = nullptr;
  DWORD style = 0, ex_style = 0;
  WORD id = 0;
  HWND parent;                 // child windows
  HWND owner;                  // owned top levels
  std::vector<HWND> children;  // z-order, the top first
  RECT rect{};                 // in the parent's client coordinates, or the screen's for a top level
  std::string text;
  HMENU menu;
  HINSTANCE instance;
  bool visible = false, minimized = false, destroying = false;
  bool redraw = true;  // WM_SETREDRAW
  RECT update{};       // client coordinates
  bool erase = false, nc_dirty = false;
  RECT restore{};  // rect before minimizing
  std::vector<BYTE> extra;
  std::uint64_t foreign = 0;         // another program's window that this one stands for (its X window)
  std::unique_ptr<Surface> surface;  // top levels only: the whole window
  RECT presented_dirty{};            // window coordinates not yet shown on the display
  std::unique_ptr<ControlState> control;
  std::string dialog_template;  // the template a dialog was made from, for tests and the inspection dump
  // The vertical scroll bar of a WS_VSCROLL window: shown while its range is
  // not empty (a new window's is 0 to 100).
  int scroll_min = 0, scroll_max = 100, scroll_pos = 0;
  // The thumb's position while it is dragged, whole: WM_VSCROLL carries only
  // its low 16 bits, and the platform's own controls read it from here.
  int scroll_track = 0;

  bool child() const { return (style & WS_CHILD) != 0; }
  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
};

struct QueuedMessage {
  MSG msg;
};

class User {
 public:
  explicit User(HandleTable& handles);
  ~User();

  Window* Find(HWND hwnd) const { return handles_.FindAs<Window>(hwnd.value, HandleKind::Window); }
  HandleTable& handles() { return handles_; }

  std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by upper-case name
  std::map<std::uint64_t, HWND> foreign;                        // handles made for other programs' windows
  std::vector<HWND> top_levels;                                 // z-order, the top first
  std::deque<MSG> queue;
  bool quit = false;
  int quit_code = 0;

  HWND focus, active, capture;
  bool desktop_focus = true;  // false while another program has the desktop's keyboard
  HCURSOR cursor;
  BYTE keys[256] = {};  // bit 0x80 down, 0x01 toggled
  struct Click {
    HWND hwnd;
    UINT message = 0;
    DWORD time = 0;
    POINT pos{0, 0};
  } last_click;
  int cascade = 0;  // CW_USEDEFAULT placement
  bool system_classes = false;
  bool alt_alone = false;    // Alt went down and nothing else since: its release enters the menu bar
  std::string clipboard;     // Shift-JIS text cut or copied in an edit control
  std::string primary;       // Shift-JIS text last selected in one (the desktop's primary selection)
  std::string desktop_drop;  // the last block posted for files another program dropped (the inspection dump shows it)
  DWORD last_present = 0;    // ms of the display's clock
  std::vector<HWND> late_paints;  // text changed outside the loop, drawn when the next frame is due
  // Class-specific fields of the inspection dump, by upper-case class name.
  std::map<std::string, std::function<void(const Window&, std::string&)>> inspectors;

 private:
  HandleTable& handles_;
  friend Display& TheDisplay();
  friend bool HasDisplay();
  friend void SetDisplay(std::unique_ptr<Display>);
  std::unique_ptr<Display> display_;  // last: it goes before the windows it shows
};

// The process's USER, made on first use.
TAMROD_API User& TheUser();
// The display USER draws on and hears input from, opened on first use; the
// process ends with status 1 when there is none to open.
TAMROD_API Display& TheDisplay();
bool HasDisplay();
TAMROD_API void SetDisplay(std::unique_ptr<Display> display);  // a test's own, or none

// Helpers shared by the USER files.
LRESULT Send(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
TAMROD_API Window* TopLevelOf(Window* w);
TAMROD_API bool ReallyVisible(const Window* w);
RECT ScreenRect(const Window* w);                      // the whole window on the screen
POINT ClientOrigin(const Window* w);                   // screen point of client (0, 0)
RECT ClientArea(const Window* w);                      // client rectangle in window coordinates
POINT SurfaceOffset(const Window* w);                  // window's top-left on its top level's surface
void InvalidateWhole(Window* w);                       // client with erasing, non-client, and children
void NoteDrawn(Window* top, const RECT& window_rect);  // a DC drew on a top level
TAMROD_API void PresentDirty(bool force);              // shows what was drawn
void PaintNow(Window* w);                              // WM_NCPAINT/WM_PAINT for w and its children, now
void PaintAtNextFrame(Window* w);                      // w (invalidated) drawn when the display's next frame is due
void PaintLate();                                      // draws what waited for the next frame
Window* NextToPaint();
void ActivateTopLevel(Window* top, WPARAM how);
TopLevel DescribeTopLevel(const Window* top);  // what the display is told of a top level
void NotifyDisplay(Window* w);                 // tells the display of a top level's change (children: nothing)
// Composes the visible top levels in z-order over the desktop.
TAMROD_API Surface ComposeScreen(int width, int height);
void DispatchInput();                // turns waiting display input into messages
Window* OwnWindowAt(POINT screen);   // this process's deepest window under a point
HWND ForeignWindowAt(POINT screen);  // another program's window on top at a point, or none
// Files crossing the desktop (dragdrop.cpp): a drag's pointer over other
// programs' windows, a block posted to one of them, files dropped by others.
void TrackDrag(const std::vector<ForeignWindow>& chain, POINT screen);
bool PostFilesToForeign(Window* w, HGLOBAL block);
void FilesDropped(const InputEvent& e);
// A drag still hovering: answers the display whether its files could be dropped.
void FilesOffered(const InputEvent& e);
// The next raw input event for the platform's own modal loops (moving,
// sizing, menus, scroll bars): shows what was drawn and waits while there is
// none, and keeps the key and mouse state as the messages would have.
InputEvent NextRawInput();
void MoveSizeLoop(Window* w, int hit, POINT start);
struct Extent {
  int cx, cy;
};
Extent SmallestSize(const Window* w);  // what sizing by the frame leaves at least
int HitTestFrame(Window* w, POINT screen);
void PaintNonClient(Window* w);
RECT VerticalScrollArea(const Window* w);  // window coordinates; empty without WS_VSCROLL
RECT MenuBarArea(const Window* w);         // window coordinates; empty without a menu
void PaintScrollBar(Window* w, HDC window_dc);
void TrackScrollBar(Window* w, POINT screen);
void TrackMenu(Window* top, int bar_item, bool open_popup);
LPARAM PackPoint(int x, int y);
// The point a mouse message carries: two signed 16-bit coordinates (a point
// left of or above a window is negative).
inline POINT UnpackPoint(LPARAM lp) {
  return {static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp))),
          static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp)))};
}

}  // namespace plat
