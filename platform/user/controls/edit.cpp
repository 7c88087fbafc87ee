// EDIT, single line: caret and selection by mouse and Shift with the arrows,
// Home and End, Delete and Backspace, cut, copy and paste, EM_LIMITTEXT in
// bytes, automatic horizontal scrolling. Text the user selects becomes the
// desktop's primary selection, and the middle button pastes it. Every step is over a whole
// character: a double-byte character arrives as two WM_CHAR (lead, then
// trail) and is taken, refused or deleted as one.
#include <algorithm>

#include "text/sjis.h"
#include "display/display.h"
#include "user/controls/controls.h"

namespace plat {
namespace {

constexpr std::size_t kDefaultLimit = 30000;

class EditState final : public ControlBase {
 public:
  std::size_t anchor = 0, caret = 0;
  std::size_t limit = kDefaultLimit;
  int scroll = 0;  // pixels of text scrolled out at the left
  int pending_lead = -1;
  bool focus = false, tracking = false;
};

std::size_t PrevChar(const std::string& t, std::size_t pos) {
  std::size_t prev = 0;
  for (std::size_t p = 0; p < pos && p < t.size(); p += sjis::CharLength(t, p)) prev = p;
  return pos == 0 ? 0 : prev;
}

std::size_t NextChar(const std::string& t, std::size_t pos) {
  return pos >= t.size() ? t.size() : pos + sjis::CharLength(t, pos);
}

// The character boundary at or before `pos`.
std::size_t Snap(const std::string& t, std::size_t pos) {
  std::size_t p = 0;
  while (p < t.size()) {
    const std::size_t n = p + sjis::CharLength(t, p);
    if (n > pos) break;
    p = n;
  }
  return std::min(p, t.size());
}

int Width(HWND hwnd, std::string_view text) { return TextWidth(TheGdi().fonts(), TheGdi().FontOf(FontOf(hwnd)), text); }

int ClientWidth(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.right;
}

void ShowCaret(Window* w) {
  auto& s = EnsureState<EditState>(w);
  const int x = Width(w->hwnd, std::string_view(w->text).substr(0, s.caret));
  const int width = std::max(ClientWidth(w->hwnd) - 2, 1);
  if (x - s.scroll > width) s.scroll = x - width;
  if (x < s.scroll) s.scroll = std::max(0, x - width / 3);
}

void Redraw(Window* w) {
  ShowCaret(w);
  InvalidateRect(w->hwnd, nullptr, FALSE);
  UpdateWindow(w->hwnd);
}

void Paint(Window* w, HDC hdc) {
  auto& s = EnsureState<EditState>(w);
  RECT r;
  GetClientRect(w->hwnd, &r);
  FillRect(hdc, &r, HBRUSH(GetStockObject(WHITE_BRUSH).value));
  UseFont(hdc, w->hwnd);
  const int h = LineHeight(w->hwnd);
  const int y = (r.bottom - h) / 2, x0 = 1 - s.scroll;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  TextOut(hdc, x0, y, w->text.c_str(), static_cast<int>(w->text.size()));
  const std::size_t lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
  if (s.focus && lo != hi) {
    const int sx = x0 + Width(w->hwnd, std::string_view(w->text).substr(0, lo));
    const RECT sel{sx, y, sx + Width(w->hwnd, std::string_view(w->text).substr(lo, hi - lo)), y + h};
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOut(hdc, sx, y, ETO_OPAQUE | ETO_CLIPPED, &sel, w->text.c_str() + lo, static_cast<UINT>(hi - lo), nullptr);
  }
  if (s.focus) {
    const int cx = x0 + Width(w->hwnd, std::string_view(w->text).substr(0, s.caret));
    const RECT caret{cx, y, cx + 1, y + h};
    InvertRect(hdc, &caret);
  }
}

// Replaces the selection with `text`; refused (with a beep) when the limit or,
// without automatic scrolling, the width would be passed.
bool Replace(Window* w, std::string_view text) {
  auto& s = EnsureState<EditState>(w);
  const std::size_t lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
  std::string next = w->text;
  next.replace(lo, hi - lo, text);
  const bool too_wide = !(w->style & ES_AUTOHSCROLL) && Width(w->hwnd, next) > ClientWidth(w->hwnd) - 2;
  if (next.size() > s.limit || (too_wide && !text.empty())) {
    MessageBeep(0);
    return false;
  }
  w->text = std::move(next);
  s.anchor = s.caret = lo + text.size();
  Redraw(w);
  NotifyParent(w->hwnd, EN_CHANGE);
  return true;
}

std::size_t PosFromX(Window* w, int x) {
  auto& s = EnsureState<EditState>(w);
  const int target = x - 1 + s.scroll;
  std::size_t pos = 0;
  int at = 0;
  while (pos < w->text.size()) {
    const std::size_t n = sjis::CharLength(w->text, pos);
    const int cw = Width(w->hwnd, std::string_view(w->text).substr(pos, n));
    if (at + cw / 2 >= target) break;
    at += cw;
    pos += n;
  }
  return pos;
}

void MoveCaret(Window* w, std::size_t pos, bool extend) {
  auto& s = EnsureState<EditState>(w);
  s.caret = pos;
  if (!extend) s.anchor = pos;
  Redraw(w);
}

std::string Selected(Window* w) {
  auto& s = EnsureState<EditState>(w);
  const std::size_t lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
  return w->text.substr(lo, hi - lo);
}

void Copy(Window* w) {
  std::string text = Selected(w);
  if (text.empty()) return;
  TheUser().clipboard = std::move(text);
  if (HasDisplay()) TheDisplay().SetClipboardText(TheUser().clipboard);
}

// The text the user just selected, offered to the desktop as its primary selection.
void OfferSelection(Window* w) {
  std::string text = Selected(w);
  if (text.empty()) return;
  TheUser().primary = std::move(text);
  if (HasDisplay()) TheDisplay().SetPrimaryText(TheUser().primary);
}

// `primary`: the primary selection, else the clipboard. One line of it.
void Paste(Window* w, bool primary = false) {
  std::string text = primary ? TheUser().primary : TheUser().clipboard;
  if (HasDisplay()) {
    if (auto desktop = primary ? TheDisplay().PrimaryText() : TheDisplay().ClipboardText()) text = *desktop;
  }
  text.erase(std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  Replace(w, text);
}

// A press puts the caret at the point and starts a drag of the selection;
// a double click selects the whole text.
LRESULT OnButtonDown(Window* w, EditState& s, UINT message, LPARAM lParam, bool shift) {
  SetFocus(w->hwnd);
  if (message == WM_LBUTTONDBLCLK) {
    s.anchor = 0;
    MoveCaret(w, w->text.size(), true);
    OfferSelection(w);
    return 0;
  }
  MoveCaret(w, PosFromX(w, UnpackPoint(lParam).x), shift);
  SetCapture(w->hwnd);
  s.tracking = true;
  return 0;
}

// The keys that move the caret or edit without making a character.
LRESULT OnKeyDown(Window* w, EditState& s, WPARAM wParam, bool shift, bool ctrl) {
  switch (wParam) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      MoveCaret(w,
                wParam == VK_LEFT    ? PrevChar(w->text, s.caret)
                : wParam == VK_RIGHT ? NextChar(w->text, s.caret)
                : wParam == VK_HOME  ? 0
                                     : w->text.size(),
                shift);
      if (shift) OfferSelection(w);
      return 0;
    case VK_DELETE:
      if (s.anchor == s.caret) s.caret = NextChar(w->text, s.caret);
      if (shift) Copy(w);
      Replace(w, "");
      return 0;
    case VK_INSERT:  // Shift+Insert pastes, Ctrl+Insert copies
      if (shift) Paste(w);
      else if (ctrl) Copy(w);
      return 0;
  }
  return 0;
}

// A character: typed text (a double-byte character in two messages),
// BackSpace, and the Ctrl letters of the clipboard.
LRESULT OnChar(Window* w, EditState& s, WPARAM wParam, bool ctrl) {
  const auto c = static_cast<unsigned char>(wParam);
  if (s.pending_lead >= 0) {
    const char pair[2] = {static_cast<char>(s.pending_lead), static_cast<char>(c)};
    s.pending_lead = -1;
    if (sjis::IsTrailByte(c)) {
      Replace(w, std::string_view(pair, 2));
      return 0;
    }
  }
  if (c == 0x08) {
    if (s.anchor == s.caret) s.anchor = PrevChar(w->text, s.caret);
    Replace(w, "");
  } else if (c == 0x03) {
    Copy(w);
  } else if (c == 0x18) {
    Copy(w);
    Replace(w, "");
  } else if (c == 0x16) {
    Paste(w);
  } else if (sjis::IsLeadByte(c)) {
    s.pending_lead = c;
  } else if (c >= 0x20 && c != 0x7F && !ctrl) {
    const char one = static_cast<char>(c);
    Replace(w, std::string_view(&one, 1));
  }
  return 0;
}

// EM_SETSEL: start 0xFFFF takes the selection away, end 0xFFFF is the end.
LRESULT SetSelection(Window* w, EditState& s, LPARAM lParam) {
  const WORD start = LOWORD(static_cast<DWORD>(lParam)), end = HIWORD(static_cast<DWORD>(lParam));
  if (start == 0xFFFF) {
    s.anchor = s.caret;
  } else {
    s.anchor = Snap(w->text, std::min<std::size_t>(start, w->text.size()));
    s.caret = Snap(w->text, end == 0xFFFF ? w->text.size() : std::min<std::size_t>(end, w->text.size()));
  }
  Redraw(w);
  return 0;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  auto& s = EnsureState<EditState>(w);
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (LRESULT r; FontMessage(s, hwnd, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_PAINT: return PaintControl(hwnd, [&](HDC hdc) { Paint(w, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      DefWindowProc(hwnd, message, wParam, lParam);
      s.anchor = s.caret = 0;
      s.scroll = 0;
      Redraw(w);
      return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focus = message == WM_SETFOCUS;
      s.pending_lead = -1;
      Redraw(w);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(w, s, message, lParam, shift);
    case WM_MOUSEMOVE:
      if (s.tracking) MoveCaret(w, PosFromX(w, UnpackPoint(lParam).x), true);
      return 0;
    case WM_LBUTTONUP:
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
        OfferSelection(w);
      }
      return 0;
    case WM_MBUTTONDOWN:  // the primary selection pasted where it is pressed
      SetFocus(hwnd);
      MoveCaret(w, PosFromX(w, UnpackPoint(lParam).x), false);
      Paste(w, true);
      return 0;
    case WM_KEYDOWN: return OnKeyDown(w, s, wParam, shift, ctrl);
    case WM_CHAR: return OnChar(w, s, wParam, ctrl);
    case EM_LIMITTEXT: s.limit = wParam ? wParam : 65535; return 0;
    case EM_GETSEL:
      return MAKELONG(static_cast<WORD>(std::min(s.anchor, s.caret)), static_cast<WORD>(std::max(s.anchor, s.caret)));
    case EM_SETSEL: return SetSelection(w, s, lParam);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace plat
