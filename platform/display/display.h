// The small interface between USER and a display: X11 for people, headless
// for tests. A display shows the top-level windows' framebuffers, delivers
// raw input, waits for it, and knows the pointer. Everything a window is and
// does stays in USER; the display only mirrors the top levels.
#pragma once

#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "gdi/surface.h"
#include "win16/types.h"

namespace plat {

class Image;

struct InputEvent {
  enum class Kind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Text, Close, Placed, Shown, Focused } kind = Kind::MouseMove;
  POINT pos{0, 0};    // screen coordinates of mouse events
  int button = 0;     // 0 left, 1 right
  int wheel = 0;      // Wheel: notches, positive away from the user
  WORD vk = 0;        // virtual key of key events
  WORD scan = 0;      // scan code for the message's lParam
  std::string text;   // Shift-JIS: what a key down types, or committed input-method text
  HWND window;        // Close: the top level the user asked to close; Placed: the one moved or sized;
                      // Focused: the one the desktop gave the keyboard
  RECT rect{};        // Placed: where the desktop put it, in screen coordinates
  int show = 0;       // Shown: SW_MINIMIZE or SW_RESTORE, as the desktop did to `window`
  DWORD time = 0;     // milliseconds, the display's clock
};

// A window of another program: an X window, its place on the screen, and
// whether it takes dropped files.
struct ForeignWindow {
  std::uint64_t id = 0;
  RECT rect{};
  bool accepts_files = false;
};

class Display {
 public:
  virtual ~Display() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;

  // The framebuffer of top level `top` changed inside `dirty` (window coordinates).
  virtual void Present(HWND top, const Surface& surface, const RECT& dirty) = 0;
  // A top level was created, moved, sized, shown, hidden, retitled or raised.
  virtual void TopLevelChanged(HWND top) = 0;
  virtual void TopLevelDestroyed(HWND top) = 0;

  // Takes the next raw input event, if there is one.
  virtual bool Poll(InputEvent& event) = 0;
  // Blocks until input may have arrived or Wake() was called.
  virtual void Wait() = 0;
  // Ends a Wait() from anywhere, a signal handler included.
  virtual void Wake() = 0;
  // A loop that polls (PeekMessage found nothing) lets a moment pass: at
  // most a few milliseconds, sooner when input arrives.
  virtual void Pause() = 0;

  virtual void SetCursor(const Image* cursor) = 0;
  virtual void GrabPointer(bool grab) = 0;
  virtual void Bell() = 0;
  virtual POINT pointer() const = 0;
  virtual bool button_down(int button) const = 0;
  virtual DWORD now() const = 0;

  // A press on a top level's caption (HTCAPTION) or frame (HTLEFT ...
  // HTBOTTOMRIGHT) at screen point `start`: true when the desktop's window
  // manager takes the move or size over, false for the platform's own loop.
  virtual bool BeginMoveSize(HWND, int, POINT) { return false; }

  // Another program's windows at a screen point, the deepest first, up to
  // its top-level window; empty when the point is over this process's
  // windows or over nothing.
  virtual std::vector<ForeignWindow> ForeignWindowsAt(POINT) { return {}; }

  // The desktop's clipboard, in Shift-JIS. Without one (headless) the
  // process's own copy is all there is: ClipboardText answers nullopt.
  virtual void SetClipboardText(const std::string&) {}
  virtual std::optional<std::string> ClipboardText() { return std::nullopt; }
};

// The display the process runs on: headless when TAMROD_DISPLAY=headless,
// else X11 on $DISPLAY. Answers nullptr (after saying why on standard error)
// when there is none.
std::unique_ptr<Display> OpenDisplay();

// Composes the visible top levels in z-order over the desktop.
Surface ComposeScreen(int width, int height);
// Writes a surface as an RGB PNG; false when the file cannot be written.
bool WritePng(const Surface& surface, const std::string& path);

}  // namespace plat
