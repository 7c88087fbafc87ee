// BUTTON: push and default push buttons, owner-drawn buttons (WM_DRAWITEM
// to the parent: the whole button on paint, ODA_SELECT when the pushed state
// changes, ODA_FOCUS when the focus does), automatic check boxes and radio
// buttons, group boxes. A press captures the mouse and shows the button
// pushed; the release inside clicks. Space pushes and, released, clicks.
#include <algorithm>

#include "user/controls/controls.h"

namespace plat {
namespace {

// Implements the button control, with the low style bits choosing how one window procedure draws
// and behaves. ButtonProc turns mouse and keyboard messages into changes of ButtonState; SetPushed
// and SetCheck store a change and redraw at once, through Paint or, for owner-drawn buttons,
// through a message to the parent. A completed press goes to Click, which updates the check marks
// and then notifies the parent. The new state has to be stored before drawing, because the drawing
// code reads it back from the window.
class ButtonState final : public ControlBase {
 public:
  // A click stores 0 or 1, but BM_SETCHECK stores the value it is given; the drawing treats
  // anything nonzero as checked.
  UINT check = 0;
  // tracking lasts from mouse press to release, while pushed follows the pointer: dragging outside
  // clears pushed and keeps tracking, so coming back in pushes the button again.
  bool pushed = false, focus = false, tracking = false;
};

// The button kind sits in the low four style bits, the same bits that BM_SETSTYLE replaces, so it
// can change during the window's life.
DWORD Type(const Window* w) { return w->style & 0x0F; }

void OwnerDraw(Window* w, HDC hdc, UINT action) {
  auto& s = EnsureState<ButtonState>(w);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = w->id;
  dis.itemAction = action;
  dis.itemState =
      (s.pushed ? ODS_SELECTED : 0) | (s.focus ? ODS_FOCUS : 0) | ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
  dis.hwndItem = w->hwnd;
  dis.hDC = hdc;
  GetClientRect(w->hwnd, &dis.rcItem);
  // The structure lives on this stack frame, which is enough because SendMessage returns after the
  // parent has handled it.
  SendMessage(w->parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
}

void DrawCaption(Window* w, HDC hdc, RECT r, UINT format, bool focus) {
  UseFont(hdc, w->hwnd);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  if (!focus) {
    DrawText(hdc, w->text.c_str(), -1, &r, format);
    return;
  }
  // DT_CALCRECT changes the rectangle to the text's size and draws nothing, so it works on a copy
  // and r stays whole for the real drawing.
  RECT text = r;
  DrawText(hdc, w->text.c_str(), -1, &text, format | DT_CALCRECT);
  // The focus frame goes round the text as it is placed.
  const int tw = text.right - text.left, th = text.bottom - text.top;
  int x = r.left;
  if (format & DT_CENTER) x = (r.left + r.right - tw) / 2;
  const int y = (format & DT_VCENTER) ? (r.top + r.bottom - th) / 2 : r.top;
  DrawText(hdc, w->text.c_str(), -1, &r, format);
  // One pixel wider than the text on both sides: centred text 40 wide in a rectangle from 0 to 100
  // starts at x = 30, and the frame runs from 29 to 71.
  const RECT frame{x - 1, y, x + tw + 1, y + th};
  DrawFocusRect(hdc, &frame);
}

void Paint(Window* w, HDC hdc) {
  auto& s = EnsureState<ButtonState>(w);
  RECT r;
  GetClientRect(w->hwnd, &r);
  const DWORD type = Type(w);
  if (type == BS_OWNERDRAW) {
    OwnerDraw(w, hdc, ODA_DRAWENTIRE);
    return;
  }
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH).value);
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    const int border = type == BS_DEFPUSHBUTTON ? 2 : 1;
    FillRect(hdc, &r, BackgroundOf(w->hwnd));
    RECT f = r;
    for (int i = 0; i < border; ++i) {
      FrameRect(hdc, &f, black);
      // Each ring moves f inward by one, so after the loop f is the area inside the border, two
      // pixels in for a default button, and the bevel and caption fit there.
      InflateRect(&f, -1, -1);
    }
    // The rounded corners of the 16-bit look: the frame's corner pixels stay background.
    const HBRUSH bg = BackgroundOf(w->hwnd);
    for (const POINT p : {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.left, r.bottom - 1},
                          POINT{r.right - 1, r.bottom - 1}}) {
      const RECT px{p.x, p.y, p.x + 1, p.y + 1};
      FillRect(hdc, &px, bg);
    }
    DrawBevel(hdc, f, s.pushed);
    // The caption moves with the pushed face, one pixel right and down; the border stays where it
    // is.
    if (s.pushed) OffsetRect(&f, 1, 1);
    DrawCaption(w, hdc, f, DT_CENTER | DT_VCENTER | DT_SINGLELINE, s.focus);
    return;
  }
  const int h = LineHeight(w->hwnd);
  if (type == BS_GROUPBOX) {
    // Only the frame and the title: the buttons inside it show through.
    RECT frame{r.left, r.top + h / 2, r.right, r.bottom};
    FrameRect(hdc, &frame, black);
    RECT text{r.left + 8, r.top, r.right - 8, r.top + h};
    RECT size = text;
    DrawText(hdc, w->text.c_str(), -1, &size, DT_SINGLELINE | DT_CALCRECT);
    // The measured title gets two pixels more on either side, and filling that area cuts a gap in
    // the frame before the title is drawn over it.
    size.right += 2;
    size.left -= 2;
    FillRect(hdc, &size, BackgroundOf(w->hwnd));
    DrawCaption(w, hdc, text, DT_SINGLELINE, false);
    return;
  }
  FillRect(hdc, &r, BackgroundOf(w->hwnd));
  // Check boxes and radio buttons: a 12-pixel mark, then the text.
  const int top = (r.bottom - r.top - 12) / 2;
  const RECT box{r.left, top, r.left + 12, top + 12};
  HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH).value);
  if (type == BS_AUTORADIOBUTTON) {
    static const char* const circle[] = {"    XXXX    ", "  XX....XX  ", " X........X ", " X........X ",
                                         "X..........X", "X..........X", "X..........X", "X..........X",
                                         " X........X ", " X........X ", "  XX....XX  ", "    XXXX    "};
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const char c = circle[y][x];
        // Blanks lie outside the circle and keep the background filled above.
        if (c == ' ') continue;
        // The dot is the 4 by 4 square in the middle without its corners, which makes it look
        // round.
        const bool corner = (x == 4 || x == 7) && (y == 4 || y == 7);
        const bool dot = s.check && x >= 4 && x <= 7 && y >= 4 && y <= 7 && !corner;
        const RECT px{box.left + x, box.top + y, box.left + x + 1, box.top + y + 1};
        FillRect(hdc, &px, c == 'X' || dot ? black : white);
      }
  } else {
    FillRect(hdc, &box, white);
    FrameRect(hdc, &box, black);
    if (s.check) {
      for (int i = 1; i < 11; ++i) {
        const RECT a{box.left + i, box.top + i, box.left + i + 1, box.top + i + 1};
        // The mirror image of a: with the box at 0 to 12, i = 1 puts a at x = 1 and b at x = 10,
        // so the two diagonals form a cross inside the frame.
        const RECT b{box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1};
        FillRect(hdc, &a, black);
        FillRect(hdc, &b, black);
      }
    }
  }
  // The 12-pixel mark and a gap of 4.
  RECT text{r.left + 16, r.top, r.right, r.bottom};
  DrawCaption(w, hdc, text, DT_SINGLELINE | DT_VCENTER, s.focus);
}

void Repaint(Window* w) {
  const HDC hdc = GetDC(w->hwnd);
  Paint(w, hdc);
  ReleaseDC(w->hwnd, hdc);
}

void SetPushed(Window* w, bool pushed) {
  auto& s = EnsureState<ButtonState>(w);
  // WM_MOUSEMOVE calls this for each move while tracking; without the early return an owner-drawn
  // button would send its parent a WM_DRAWITEM every time.
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  if (Type(w) == BS_OWNERDRAW) {
    const HDC hdc = GetDC(w->hwnd);
    OwnerDraw(w, hdc, ODA_SELECT);
    ReleaseDC(w->hwnd, hdc);
  } else {
    Repaint(w);
  }
}

void SetCheck(Window* w, UINT check) {
  auto& s = EnsureState<ButtonState>(w);
  if (s.check == check) return;
  s.check = check;
  Repaint(w);
}

void Click(Window* w) {
  const HWND hwnd = w->hwnd;
  if (Type(w) == BS_AUTOCHECKBOX) SetCheck(w, EnsureState<ButtonState>(w).check ? 0 : 1);
  if (Type(w) == BS_AUTORADIOBUTTON) {
    // The other automatic radio buttons of the group go off.
    if (Window* p = TheUser().Find(w->parent)) {
      const auto& kids = p->children;
      auto self = std::find(kids.begin(), kids.end(), hwnd);
      auto first = self;
      while (first != kids.begin()) {
        Window* c = TheUser().Find(*first);
        // Walks back to the nearest child with WS_GROUP, this button included, or to the first
        // child if there is none.
        if (c && (c->style & WS_GROUP)) break;
        --first;
      }
      for (auto it = first; it != kids.end(); ++it) {
        Window* c = TheUser().Find(*it);
        if (!c) continue;
        // The first child normally carries WS_GROUP itself, so the test starts after it. With
        // A(group) B C D(group), a click on C starts at A, clears A and B, skips C and stops at D.
        if (it != first && (c->style & WS_GROUP)) break;
        // The class check comes before the type, because the low style bits mean something else in
        // other controls, which may stand within the group too.
        if (c != w && c->cls->proc == ButtonProc && Type(c) == BS_AUTORADIOBUTTON) SetCheck(c, 0);
      }
    }
    SetCheck(w, 1);
  }
  // Last, because the parent may destroy the button while handling it. The callers in ButtonProc
  // return right after Click without touching the window or its state.
  NotifyParent(hwnd, BN_CLICKED);
}

bool Inside(Window* w, LPARAM lParam) {
  RECT r;
  GetClientRect(w->hwnd, &r);
  const POINT p = UnpackPoint(lParam);
  return Contains(r, p.x, p.y);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  auto& s = EnsureState<ButtonState>(w);
  const DWORD type = Type(w);
  if (LRESULT r; FontMessage(s, hwnd, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_PAINT: return PaintControl(hwnd, [&](HDC hdc) { Paint(w, hdc); });
    // Reported as erased, since Paint fills the background itself for the kinds that need it.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      // Lets the mouse through to the windows that the group box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; treating it as a press makes
    // rapid clicking count both times.
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      s.tracking = true;
      SetPushed(w, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s.tracking) SetPushed(w, Inside(w, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (!s.tracking) return 0;
      s.tracking = false;
      ReleaseCapture();
      // The button comes up before the click is reported, so the parent's handler finds it
      // released. A release outside ends the press without a click.
      SetPushed(w, false);
      if (Inside(w, lParam)) Click(w);
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, so auto-repeat does not push the button, even
      // if it gained the focus with Space held.
      if (wParam == VK_SPACE && !(lParam & (1L << 30))) SetPushed(w, true);
      return 0;
    case WM_KEYUP:
      // A Space whose press went to another window, or was cancelled by losing the focus, does not
      // click.
      if (wParam == VK_SPACE && s.pushed) {
        SetPushed(w, false);
        Click(w);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focus = message == WM_SETFOCUS;
      // Losing the focus cancels a push made with Space, as its release will go elsewhere. A mouse
      // press is left alone, because the capture still brings its release here.
      if (!s.focus && s.pushed && !s.tracking) SetPushed(w, false);
      if (type == BS_OWNERDRAW) {
        const HDC hdc = GetDC(hwnd);
        OwnerDraw(w, hdc, ODA_FOCUS);
        ReleaseDC(hwnd, hdc);
      } else {
        Repaint(w);
      }
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETTEXT:
      DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case BM_GETCHECK: return s.check;
    case BM_SETCHECK: SetCheck(w, static_cast<UINT>(wParam)); return 0;
    // The check value shares the result with bit 4 for pushed and bit 8 for focus: a checked
    // button with the focus answers 9.
    case BM_GETSTATE: return s.check | (s.pushed ? 4 : 0) | (s.focus ? 8 : 0);
    case BM_SETSTATE: SetPushed(w, wParam != 0); return 0;
    case BM_SETSTYLE:
      // Replaces the kind alone and keeps the other style bits, so a push button can become the
      // default one and back; the caller asks for the redraw through lParam.
      w->style = (w->style & ~DWORD{0x0F}) | static_cast<DWORD>(wParam & 0x0F);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace plat
