// What the platform's controls share: their registration as window classes
// (so the program can subclass any of them), the state each keeps beside its
// window, the font given by WM_SETFONT, notifications to the parent, and
// drawing helpers in the Windows 3.1 look. One control per file beside this.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

#include "gdi/gdi.h"
#include "user/user.h"

namespace plat {

// Registers BUTTON, STATIC, EDIT, LISTBOX, COMBOBOX and the platform's own
// dialog, drop-down and menu classes, once.
void RegisterSystemClasses();

LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboDropDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MenuPopupProc(HWND, UINT, WPARAM, LPARAM);

// State every control keeps: its font.
class ControlBase : public ControlState {
 public:
  HFONT font;
};

template <class T>
T* StateOf(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}

template <class T>
T& EnsureState(Window* w) {
  // A control's state is of a final class, so its exact type tells it: one
  // comparison, where dynamic_cast searches (every message asks).
  static_assert(std::is_final_v<T>);
  if (const auto* state = w->control.get(); !state || typeid(*state) != typeid(T)) w->control = std::make_unique<T>();
  return static_cast<T&>(*w->control);
}

// WM_COMMAND to the parent: the id, and MAKELONG(control, code).
void NotifyParent(HWND control, WORD code);
// The font a control draws with: its own, else the system font.
HFONT FontOf(HWND control);
// The brush behind a control that shows its parent: the parent's class brush, else the window colour.
HBRUSH BackgroundOf(HWND control);
// Selects the control's font into a DC and answers the previous one.
HGDIOBJ UseFont(HDC hdc, HWND control);
// The sunken or raised grey bevel of push buttons and the like.
void DrawBevel(HDC hdc, const RECT& r, bool pushed);
int LineHeight(HWND control);

// WM_PAINT for a control: `paint(hdc)` between BeginPaint and EndPaint.
template <class Paint>
LRESULT PaintControl(HWND hwnd, Paint&& paint) {
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(hwnd, &ps);
  paint(hdc);
  EndPaint(hwnd, &ps);
  return 0;
}

// WM_SETFONT and WM_GETFONT, the same for every control: true when
// `message` was one of them, its answer in `result`.
bool FontMessage(ControlBase& state, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace plat
