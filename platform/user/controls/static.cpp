// STATIC: left-aligned and centred text (word-wrapped when two lines fit,
// else one line cut at the control's edge; with mnemonics), an
// icon named by the text, a black frame. Setting the text repaints at once,
// also while the program holds the thread. The mouse passes through.
#include "user/controls/controls.h"

namespace plat {
namespace {

class StaticState final : public ControlBase {
 public:
  HICON icon;
};

DWORD Type(const Window* w) { return w->style & 0x1F; }

void LoadIconOf(Window* w) {
  auto& s = EnsureState<StaticState>(w);
  if (s.icon) DestroyIcon(s.icon);
  s.icon = LoadIcon(w->instance, w->text.c_str());
}

void Paint(Window* w, HDC hdc) {
  auto& s = EnsureState<StaticState>(w);
  RECT r;
  GetClientRect(w->hwnd, &r);
  switch (Type(w)) {
    case SS_BLACKFRAME: FrameRect(hdc, &r, HBRUSH(GetStockObject(BLACK_BRUSH).value)); return;
    case SS_ICON:
      FillRect(hdc, &r, BackgroundOf(w->hwnd));
      if (s.icon) DrawIcon(hdc, 0, 0, s.icon);
      return;
  }
  FillRect(hdc, &r, BackgroundOf(w->hwnd));
  UseFont(hdc, w->hwnd);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  // A control with room for one line shows one: a wrapped second line would
  // show only its top (a long path in the search run's 22-pixel field).
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  const bool one_line = r.bottom - r.top < 2 * tm.tmHeight;
  DrawText(hdc, w->text.c_str(), -1, &r,
           (one_line ? DT_SINGLELINE : DT_WORDBREAK) | DT_EXPANDTABS | (Type(w) == SS_CENTER ? DT_CENTER : DT_LEFT) |
               ((w->style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  auto& s = EnsureState<StaticState>(w);
  if (LRESULT r; FontMessage(s, hwnd, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_CREATE:
      if (Type(w) == SS_ICON) {
        LoadIconOf(w);
        // An icon control takes the icon's size.
        MoveWindow(hwnd, w->rect.left, w->rect.top, 32, 32, FALSE);
      }
      return 0;
    case WM_NCDESTROY:
      if (s.icon) DestroyIcon(s.icon);
      s.icon = nullptr;
      break;
    case WM_PAINT: return PaintControl(hwnd, [&](HDC hdc) { Paint(w, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
      DefWindowProc(hwnd, message, wParam, lParam);
      if (Type(w) == SS_ICON) LoadIconOf(w);
      // During a long run nobody takes the paint message: the text is drawn
      // when the display's next frame is due.
      InvalidateRect(hwnd, nullptr, TRUE);
      PaintAtNextFrame(w);
      return TRUE;
    }
    case STM_SETICON:
      if (s.icon) DestroyIcon(s.icon);
      s.icon = HICON(static_cast<WORD>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace plat
