// Registration and the shared helpers of the controls: see controls.h.
#include "user/controls/controls.h"

namespace plat {

// Registers the platform's window classes from one table, once, and gives the controls their
// common behaviour. Fonts run through all of it: FontMessage stores the handle in the control's
// ControlBase, FontOf reads it back with the system font as fallback, and UseFont and LineHeight
// build on FontOf, so drawing and measuring agree.
void RegisterSystemClasses() {
  User& user = TheUser();
  if (user.system_classes) return;
  user.system_classes = true;
  struct {
    const char* name;
    WINDOWPROC proc;
    UINT style;
    HBRUSH brush;
  } const classes[] = {
      {"BUTTON", ButtonProc, CS_DBLCLKS, HBRUSH()},
      {"STATIC", StaticProc, 0, HBRUSH()},
      {"EDIT", EditProc, CS_DBLCLKS, HBRUSH()},
      {"LISTBOX", ListBoxProc, CS_DBLCLKS, HBRUSH()},
      {"COMBOBOX", ComboBoxProc, CS_DBLCLKS, HBRUSH()},
      {"#32769", ComboDropDownProc, 0, HBRUSH()},
      {"#32770", DialogClassProc, 0, HBRUSH(GetStockObject(WHITE_BRUSH))},
      {"#32768", MenuPopupProc, 0, HBRUSH()},
  };
  for (const auto& c : classes) {
    WNDCLASS wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(c.proc == EditProc ? IDC_IBEAM : IDC_ARROW));
    wc.hbrBackground = c.brush;
    wc.lpszClassName = c.name;
    RegisterClass(&wc);
  }
}

void NotifyParent(HWND control, WORD code) {
  Window* w = TheUser().Find(control);
  // Only a child window has a parent to notify this way; for others the call does nothing.
  if (!w || !w->child()) return;
  SendMessage(w->parent, WM_COMMAND, w->id, MAKELONG(control.value, code));
}

HFONT FontOf(HWND control) {
  if (auto* s = StateOf<ControlBase>(control); s && s->font) return s->font;
  return HFONT(GetStockObject(SYSTEM_FONT).value);
}

HBRUSH BackgroundOf(HWND control) {
  Window* w = TheUser().Find(control);
  // A missing window or parent, or a parent class without a brush, ends in the white brush.
  Window* p = w ? TheUser().Find(w->parent) : nullptr;
  if (p && p->cls->background) return p->cls->background;
  return HBRUSH(GetStockObject(WHITE_BRUSH).value);
}

HGDIOBJ UseFont(HDC hdc, HWND control) { return SelectObject(hdc, FontOf(control)); }

// Controls call this before their own switch and return `result` when it answers true. Only the
// handle is stored, and a nonzero lParam asks for a repaint at once.
bool FontMessage(ControlBase& state, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_GETFONT) {
    result = state.font.value;
    return true;
  }
  if (message != WM_SETFONT) return false;
  state.font = HFONT(static_cast<WORD>(wParam));
  if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
  result = 0;
  return true;
}

int LineHeight(HWND control) { return TheGdi().FontOf(FontOf(control)).height; }

// Pushed draws a single shadow line at the top and left; raised draws two nested rings.
void DrawBevel(HDC hdc, const RECT& r, bool pushed) {
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  FillRect(hdc, &r, face);
  auto line = [&](int l, int t, int rr, int b, HBRUSH br) {
    const RECT x{l, t, rr, b};
    FillRect(hdc, &x, br);
  };
  if (pushed) {
    line(r.left, r.top, r.right, r.top + 1, shadow);
    line(r.left, r.top, r.left + 1, r.bottom, shadow);
  } else {
    for (int k = 0; k < 2; ++k) {
      // The light lines stop one pixel short so the shadow owns the far corners: on a 20-pixel
      // width, ring 0 is light over x 0 to 18 and shadow at 19.
      line(r.left + k, r.top + k, r.right - 1 - k, r.top + k + 1, light);
      line(r.left + k, r.top + k, r.left + k + 1, r.bottom - 1 - k, light);
      line(r.left + k, r.bottom - 1 - k, r.right - k, r.bottom - k, shadow);
      line(r.right - 1 - k, r.top + k, r.right - k, r.bottom - k, shadow);
    }
  }
  DeleteObject(face);
  DeleteObject(light);
  DeleteObject(shadow);
}

}  // namespace plat
