// The small interface between USER and a display: X11 for people, headless
// for tests. A display shows the top-level windows' framebuffers, delivers
// raw input, waits for it, and knows the pointer. Everything a window is and
// does stays in USER: USER describes each top level to the display
// (TopLevel) and says which one is active; the display never reads USER's
// or GDI's state, it reports what the desktop did as InputEvents and USER
// decides what follows.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "core/api.h"
#include "gdi/surface.h"
#include "win16/types.h"

namespace plat {

class Image;

struct InputEvent {
  enum class Kind {
    MouseMove,
    ButtonDown,
    ButtonUp,
    Wheel,
    KeyDown,
    KeyUp,
    Text,
    Close,
    Placed,
    Shown,
    Focused,
    Exposed,
    FilesDropped,
    FilesOffered,
    Modifiers
  } kind = Kind::MouseMove;
  POINT pos{0, 0};   // screen coordinates of mouse events and of FilesDropped
  int button = 0;    // 0 left, 1 right, 2 middle
  int wheel = 0;     // Wheel: notches, positive away from the user
  WORD vk = 0;       // virtual key of key events
  WORD scan = 0;     // scan code for the message's lParam
  std::string text;  // Shift-JIS: what a key down types, or committed input-method text
  HWND window;       // Close: the top level the user asked to close; Placed: the one moved or sized;
                     // Focused: the one the desktop gave (or offers) the keyboard, none when it gave
                     // it to another program; Exposed: the one to show again
  RECT rect{};  // Placed: where the desktop put it, in screen coordinates; Exposed: what to show, in window coordinates
  int show = 0;          // Shown: SW_MINIMIZE or SW_RESTORE, as the desktop did to `window`
  bool offered = false;  // Focused: the desktop only offers the keyboard; USER chooses who takes it (GiveKeyboard)
  // Modifiers: the modifier keys held as the desktop has them now (the
  // keyboard came back after it was elsewhere; releases may have gone there).
  enum : BYTE { kShiftHeld = 1, kCtrlHeld = 2, kAltHeld = 4 };
  BYTE held = 0;
  // FilesDropped on `window`: a text/uri-list (UTF-8) from another program,
  // or (dropped_block) the dropped-files block of another instance of this
  // program, byte for byte. USER answers with DropAnswered.
  // FilesOffered: the text/uri-list of a drag still hovering over `window`;
  // USER answers with OfferAnswered whether any of it could be dropped.
  std::string dropped;
  bool dropped_block = false;
  DWORD time = 0;  // milliseconds, the display's clock
};

// A window of another program: an X window, its place on the screen, and
// whether it takes dropped files.
struct ForeignWindow {
  std::uint64_t id = 0;
  RECT rect{};
  bool accepts_files = false;
};

// What USER tells the display of one top level: everything the desktop
// needs to show it, and nothing of the window's inner state.
struct TopLevel {
  enum class Kind { Normal, Dialog, Popup, DropDown };
  Kind kind = Kind::Normal;     // Dialog: owned; Popup: no caption (menus); DropDown: a combo box's list
  HWND owner;                   // another top level, or none
  std::string title;            // Shift-JIS
  const Image* icon = nullptr;  // the class icon, or none
  RECT rect{};                  // on the screen
  bool sizable = false;         // the user may size it by its frame, down to min_width x min_height
  int min_width = 1, min_height = 1;
  bool shown = false;  // visible and not minimized
  bool minimized = false;
  bool enabled = true;
  bool accepts_files = false;  // WS_EX_ACCEPTFILES: files may be dropped on it
  bool on_top = false;         // first in USER's z-order
};

// Files dragged from this process onto another program's window, in each
// form a target may ask for.
struct OutgoingFiles {
  std::string uri_list;  // text/uri-list: file:// URIs, CR LF after each
  std::string text;      // the host paths (UTF-8), one a line
  std::string block;     // the dropped-files block as the program built it
};

// The private selection type that carries a dropped-files block between
// instances of this program.
inline constexpr const char* kDropBlockType = "application/x-tamrod-dropfiles";

class Display {
 public:
  virtual ~Display() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;

  // The framebuffer of top level `top` changed inside `dirty` (window coordinates).
  virtual void Present(HWND top, const Surface& surface, const RECT& dirty) = 0;
  // A top level was created, moved, sized, shown, hidden, retitled, raised,
  // enabled or disabled, or began or stopped taking dropped files.
  virtual void TopLevelChanged(HWND top, const TopLevel& description) = 0;
  virtual void TopLevelDestroyed(HWND top) = 0;
  // USER activated `top` (none: no top level of the process is active).
  virtual void ActiveChanged(HWND top) = 0;
  // After a Focused event that only offered the keyboard: USER's choice of
  // the top level that takes it.
  virtual void GiveKeyboard(HWND) {}

  // Takes the next raw input event, if there is one.
  virtual bool Poll(InputEvent& event) = 0;
  // Blocks until input may have arrived or Wake() was called.
  virtual void Wait() = 0;
  // Ends a Wait() from anywhere, a signal handler included.
  virtual void Wake() = 0;
  // A loop that polls (PeekMessage found nothing) lets a moment pass: at
  // most a few milliseconds, sooner when input arrives.
  virtual void Pause() = 0;

  // Shows cursor handle `cursor` (0: none) with its image. The display may
  // keep what it made of the image until CursorDestroyed of that handle.
  virtual void SetCursor(WORD cursor, const Image* image) = 0;
  virtual void CursorDestroyed(WORD) {}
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

  // Dragging files out. While a drag holds the capture with the left button
  // down, USER says where the pointer is: over another program's top level
  // `top` whose deepest window that takes dropped files is `target` (both 0
  // over none; target 0 when nothing there takes files).
  virtual void DragOver(std::uint64_t /*top*/, std::uint64_t /*target*/, POINT /*screen*/) {}
  // The capture was released: unless DropFiles follows before the process
  // next looks for input, the target hears that the drag left it.
  virtual void DragReleased() {}
  // The files were posted to `top`: true when the display took them for the
  // target the drag is over, and delivers them in its own time.
  // By value: a display that takes the files keeps them.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual bool DropFiles(std::uint64_t /*top*/, OutgoingFiles /*files*/) { return false; }
  // After FilesDropped: whether the files reached a window of the process.
  virtual void DropAnswered(bool /*accepted*/) {}
  // After FilesOffered: whether a drop of them would bring any file.
  virtual void OfferAnswered(bool /*droppable*/) {}

  // Whether the desktop's input method (Japanese input) is connected.
  virtual bool HasInputMethod() const { return false; }

  // The desktop's clipboard, in Shift-JIS. Without one (headless) the
  // process's own copy is all there is: ClipboardText answers nullopt.
  virtual void SetClipboardText(const std::string&) {}
  virtual std::optional<std::string> ClipboardText() { return std::nullopt; }
  // The desktop's primary selection (the text last selected, pasted with
  // the middle button), the same way.
  virtual void SetPrimaryText(const std::string&) {}
  virtual std::optional<std::string> PrimaryText() { return std::nullopt; }
};

// The display the process runs on: headless when TAMROD_DISPLAY=headless,
// else X11 on $DISPLAY. Answers nullptr (after saying why on standard error)
// when there is none.
TAMROD_API std::unique_ptr<Display> OpenDisplay();

// Writes a surface as an RGB PNG; false when the file cannot be written.
TAMROD_API bool WritePng(const Surface& surface, const std::string& path);
// Writes 0xAARRGGBB pixels as an RGBA PNG (icons for the desktop).
TAMROD_API bool WritePngWithAlpha(const std::vector<std::uint32_t>& argb, int width, int height,
                                  const std::string& path);

}  // namespace plat
