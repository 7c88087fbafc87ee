// DefWindowProc: what a window does with the messages its procedure passes
// on. Texts, painting and erasing with the class brush, the non-client area
// (hit tests, the move and size loop, the caption's boxes), closing and
// destroying, activation giving the focus, the class cursor, redraw on and
// off, and Alt+F4.
#include <cstring>

#include "display/display.h"
#include "gdi/gdi.h"
#include "text/sjis.h"
#include "user/menu.h"
#include "user/user.h"

namespace plat {
namespace {

// Follows the left button over a caption box until it is released; true when
// it was released inside.
bool TrackBox(Window* w, int hit) {
  for (;;) {
    const InputEvent e = NextRawInput();
    if (e.kind == InputEvent::Kind::ButtonUp) return IsWindow(w->hwnd) && HitTestFrame(w, e.pos) == hit;
  }
}

// `w` received WM_SETCURSOR for the window under the cursor, `under`.
LRESULT SetCursorFor(Window* w, HWND under, LPARAM lParam) {
  // The parent decides first, as a dialog may want its own cursor over its controls.
  if (w->child()) {
    if (Window* p = TheUser().Find(w->parent); p && Send(p, WM_SETCURSOR, under.value, lParam)) return TRUE;
  }
  if (under != w->hwnd) return FALSE;
  const int hit = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam)));
  SetCursor(hit == HTCLIENT && w->cls->cursor ? w->cls->cursor : LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW)));
  return TRUE;
}

}  // namespace
}  // namespace plat

using plat::TheUser;

namespace {

// The text into the caller's buffer, cut on a character boundary.
LRESULT GetText(const plat::Window* w, WPARAM size, LPARAM lParam) {
  auto* buffer = reinterpret_cast<LPSTR>(lParam);
  if (!buffer || size == 0) return 0;
  const std::size_t n = plat::sjis::FitPrefix(w->text, size - 1u);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// A press on the frame: moving or sizing, the minimize box, the menu bar,
// the scroll bar, each in a loop of its own.
LRESULT OnNonClientPress(plat::Window* w, WPARAM wParam, LPARAM lParam) {
  const POINT p = plat::UnpackPoint(lParam);
  const int hit = static_cast<int>(wParam);
  if (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (w->style & WS_THICKFRAME))) {
    plat::MoveSizeLoop(w, hit, p);
  } else if (hit == HTMINBUTTON && plat::TrackBox(w, hit)) {
    SendMessage(w->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (hit == HTMENU) {
    plat::TrackMenu(w, plat::MenuBarItemAt(w, p), true);
  } else if (hit == HTVSCROLL) {
    plat::TrackScrollBar(w, p);
  }
  return 0;
}

// Alt+F4 closes the top level, F10 and Alt alone enter its menu bar, Alt
// and a letter opens the popup with that mnemonic.
LRESULT OnSystemKey(plat::Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  plat::Window* top = plat::TopLevelOf(w);
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & (1L << 29))) {
        SendMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wParam == VK_F10 && top->menu) {
        plat::TrackMenu(top, 0, false);
      }
      return 0;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && TheUser().alt_alone && top->menu) {
        TheUser().alt_alone = false;
        plat::TrackMenu(top, 0, false);
      }
      return 0;
    default:  // WM_SYSCHAR
      if (top->menu) {
        const int item = plat::MenuBarMnemonic(top, static_cast<int>(wParam));
        if (item >= 0) plat::TrackMenu(top, item, true);
        else MessageBeep(0);
      }
      return 0;
  }
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  plat::Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (!w->child()) {
        w->nc_dirty = true;
        plat::NotifyDisplay(w);
      }
      return TRUE;
    case WM_GETTEXT: return GetText(w, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCPAINT: plat::PaintNonClient(w); return 0;
    case WM_ERASEBKGND: {
      if (!w->cls->background) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(HDC(static_cast<WORD>(wParam)), &r, w->cls->background);
      return 1;
    }
    case WM_NCACTIVATE: w->nc_dirty = true; return TRUE;
    case WM_ACTIVATE:
      if (wParam != WA_INACTIVE && !w->minimized) SetFocus(hwnd);
      return 0;
    case WM_SETREDRAW: w->redraw = wParam != 0; return 0;
    case WM_NCHITTEST: {
      const POINT p = plat::UnpackPoint(lParam);
      return plat::HitTestFrame(w, p);
    }
    case WM_SETCURSOR: return plat::SetCursorFor(w, HWND(static_cast<WORD>(wParam)), lParam);
    case WM_NCLBUTTONDOWN: return OnNonClientPress(w, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTSYSMENU) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
      }
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return OnSystemKey(w, message, wParam, lParam);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_VKEYTOITEM: return -1;  // the list box does what the key does
  }
  return 0;
}
