// The non-client area in the Windows 3.1 look: sizing frame, dialog frame,
// border, caption with system-menu box and minimize and maximize boxes, the
// menu bar, the scroll bar strips; the system metrics, which are exactly
// the sizes drawn here; the system colours; hit testing; and the platform's
// own move and size loop.
#include <algorithm>

#include "display/display.h"
#include "gdi/gdi.h"
#include "user/menu.h"
#include "user/user.h"

namespace plat {
namespace {

// These sizes feed both the layout and GetSystemMetrics, so changing one moves the drawing, the
// hit tests and the reported metrics together.
constexpr int kFrame = 4, kCaption = 20, kMenu = 18, kScroll = 17, kBox = 20;

// All rectangles are in window coordinates, with the window's top left corner at 0,0. A part the
// window lacks stays all zero, and the painters skip it as empty.
struct NcLayout {
  int frame = 0;
  enum { None, Border, Dialog, Thick } kind = None;
  RECT caption{}, sysbox{}, minbox{}, maxbox{}, menubar{}, vscroll{};
  RECT client{};
};

// Works from the outside in: `in` starts as the window less its frame, each part cuts its strip
// off, and what is left is the client area. A 200 by 100 window with sizing frame, caption and
// menu gets the caption at 4,4 to 196,24, the menu bar down to 42 and the client area 4,42 to
// 196,96.
NcLayout Layout(const Window* w) {
  NcLayout l;
  const DWORD s = w->style;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the dialog test below matches only when
  // the border bit is clear. A captioned window with neither a sizing frame nor the modal style
  // therefore gets the one-pixel border.
  if (s & WS_THICKFRAME) l.kind = NcLayout::Thick;
  else if ((w->ex_style & WS_EX_DLGMODALFRAME) || (s & WS_CAPTION) == WS_DLGFRAME) l.kind = NcLayout::Dialog;
  else if (s & WS_BORDER) l.kind = NcLayout::Border;
  l.frame = l.kind == NcLayout::Border ? 1 : l.kind == NcLayout::None ? 0 : kFrame;
  RECT in{l.frame, l.frame, w->width() - l.frame, w->height() - l.frame};
  // Both bits must be set; testing for either would give a caption to a window that has only a
  // border.
  if ((s & WS_CAPTION) == WS_CAPTION) {
    l.caption = {in.left, in.top, in.right, in.top + kCaption};
    // The boxes are one pixel shorter than the caption, which leaves its last row to the dark line
    // under it.
    if (s & WS_SYSMENU) l.sysbox = {in.left, in.top, in.left + kBox, in.top + kCaption - 1};
    int right = in.right;
    // `right` moves left past the maximize box. With the inner edge at 196 the boxes take 176 to
    // 196 and 156 to 176; without a maximize box the minimize box takes 176 to 196 itself.
    if (s & WS_MAXIMIZEBOX) {
      l.maxbox = {right - kBox, in.top, right, in.top + kCaption - 1};
      right -= kBox;
    }
    if (s & WS_MINIMIZEBOX) l.minbox = {right - kBox, in.top, right, in.top + kCaption - 1};
    in.top += kCaption;
  }
  if (!w->child() && w->menu) {
    l.menubar = {in.left, in.top, in.right, in.top + kMenu};
    in.top += kMenu;
  }
  // The style alone is not enough: with an empty scroll range there is no strip, so a change of
  // range can change the client width.
  if ((s & WS_VSCROLL) && w->scroll_max > w->scroll_min) {
    l.vscroll = {in.right - kScroll, in.top, in.right, in.bottom};
    in.right -= kScroll;
  }
  // A window smaller than its frame gets an empty client area, not a negative one: 6 pixels wide
  // with a sizing frame gives left 4 and right 2, and right is raised to 4.
  in.right = std::max(in.right, in.left);
  in.bottom = std::max(in.bottom, in.top);
  l.client = in;
  return l;
}

// The COLOR_ constants index this table directly, so the order of the entries must not change.
const COLORREF kSysColors[] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 232),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlighted text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

std::uint32_t Sys(int index) { return ToPixel(GetSysColor(index)); }

void Fill(Surface& s, RECT r, std::uint32_t c) { s.Fill(r, s.bounds(), c); }

// A raised grey box with a bevel, as the caption's buttons are drawn.
void RaisedBox(Surface& s, const RECT& r) {
  Fill(s, r, Sys(COLOR_BTNFACE));
  // The light edges stop one pixel short, leaving the top right and bottom left corners to the
  // shadow.
  Fill(s, {r.left, r.top, r.right - 1, r.top + 1}, Sys(COLOR_BTNHIGHLIGHT));
  Fill(s, {r.left, r.top, r.left + 1, r.bottom - 1}, Sys(COLOR_BTNHIGHLIGHT));
  Fill(s, {r.left, r.bottom - 1, r.right, r.bottom}, Sys(COLOR_BTNSHADOW));
  Fill(s, {r.right - 1, r.top, r.right, r.bottom}, Sys(COLOR_BTNSHADOW));
  // A second shadow line inside the first makes the dark edges two pixels thick.
  Fill(s, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, Sys(COLOR_BTNSHADOW));
  Fill(s, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, Sys(COLOR_BTNSHADOW));
}

// A black triangle pointing down (or up) centred in r.
void Triangle(Surface& s, const RECT& r, bool down) {
  // Four rows, 7, 5, 3 and 1 pixels wide. Pointing down, the widest is at cy - 2 and the tip at cy
  // + 1; pointing up, the same rows run the other way.
  const int cx = (r.left + r.right) / 2 - 1, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    const int y = down ? cy - 2 + i : cy + 1 - i;
    Fill(s, {cx - 3 + i, y, cx + 4 - i, y + 1}, 0);
  }
}

void PaintFrame(Window* w, const NcLayout& l, bool active) {
  Surface& s = *w->surface;
  const int W = w->width(), H = w->height();
  if (l.kind == NcLayout::None) return;
  const std::uint32_t black = Sys(COLOR_WINDOWFRAME);
  // Draws a one-pixel outline `inset` pixels in from the window's edge. The four rings at 0 to 3
  // together fill kFrame, so the two must be changed together.
  auto ring = [&](int inset, std::uint32_t c) {
    Fill(s, {inset, inset, W - inset, inset + 1}, c);
    Fill(s, {inset, H - inset - 1, W - inset, H - inset}, c);
    Fill(s, {inset, inset, inset + 1, H - inset}, c);
    Fill(s, {W - inset - 1, inset, W - inset, H - inset}, c);
  };
  ring(0, black);
  if (l.kind == NcLayout::Border) return;
  // A sizing frame takes the border colours, which are the same grey in both states, while a
  // dialog frame follows the caption colours.
  const std::uint32_t band = l.kind == NcLayout::Thick ? Sys(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                                       : Sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  ring(1, band);
  ring(2, band);
  ring(3, black);
  if (l.kind == NcLayout::Thick) {
    // The sizing frame's corner marks.
    const int m = kCaption + kFrame;
    // The marks show where HitTestFrame's corner zones end: in a 200 wide window they stand at x
    // 24 and 175, and the zones cover x below 24 and from 176 on.
    for (int x : {m, W - m - 1}) {
      Fill(s, {x, 0, x + 1, kFrame}, black);
      Fill(s, {x, H - kFrame, x + 1, H}, black);
    }
    for (int y : {m, H - m - 1}) {
      Fill(s, {0, y, kFrame, y + 1}, black);
      Fill(s, {W - kFrame, y, W, y + 1}, black);
    }
  }
}

// text_area starts as the whole caption and loses the space of each box drawn, so the title is
// centred in what remains between them.
void PaintCaption(Window* w, const NcLayout& l, bool active) {
  if (Empty(l.caption)) return;
  Surface& s = *w->surface;
  const RECT& c = l.caption;
  Fill(s, {c.left, c.top, c.right, c.bottom - 1}, Sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  Fill(s, {c.left, c.bottom - 1, c.right, c.bottom}, Sys(COLOR_WINDOWFRAME));
  RECT text_area = c;
  text_area.bottom -= 1;
  if (!Empty(l.sysbox)) {
    const RECT& b = l.sysbox;
    Fill(s, b, Sys(COLOR_BTNFACE));
    Fill(s, {b.right - 1, b.top, b.right, b.bottom}, Sys(COLOR_WINDOWFRAME));
    // The system menu's bar: white with a dark edge and shadow.
    const int bx = b.left + 3, by = (b.top + b.bottom) / 2 - 1;
    Fill(s, {bx, by, bx + 13, by + 3}, Sys(COLOR_BTNHIGHLIGHT));
    Fill(s, {bx, by + 3, bx + 14, by + 4}, 0);
    Fill(s, {bx + 13, by, bx + 14, by + 4}, 0);
    text_area.left = b.right;
  }
  for (const RECT* box : {&l.minbox, &l.maxbox}) {
    if (Empty(*box)) continue;
    // The box's first column is a dark divider, so the bevel starts one pixel further right.
    Fill(s, {box->left, box->top, box->left + 1, box->bottom}, Sys(COLOR_WINDOWFRAME));
    RaisedBox(s, {box->left + 1, box->top, box->right, box->bottom});
    Triangle(s, *box, box == &l.minbox);
    text_area.right = std::min(text_area.right, box->left);
  }
  Gdi& gdi = TheGdi();
  const FontSet& font = gdi.FontOf(HFONT(gdi.Stock(SYSTEM_FONT).value));
  const int tw = TextWidth(gdi.fonts(), font, w->text);
  // A title too long to centre starts two pixels from the left and runs over on the right. Between
  // 24 and 156, a 100 pixel title starts at 40; a 200 pixel one would start at -10 and is put at
  // 26.
  const int x = std::max(text_area.left + 2, (text_area.left + text_area.right - tw) / 2);
  const int y = text_area.top + (text_area.bottom - text_area.top - font.height) / 2;
  DrawTextRun(s, text_area, font, x, y, w->text, Sys(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
}

}  // namespace

RECT ClientArea(const Window* w) { return Layout(w).client; }
RECT VerticalScrollArea(const Window* w) { return Layout(w).vscroll; }
RECT MenuBarArea(const Window* w) { return Layout(w).menubar; }

// Child windows are drawn through a window DC, top levels straight onto their surface. The dirty
// mark is cleared before the visibility check, so a hidden window loses it too.
void PaintNonClient(Window* w) {
  w->nc_dirty = false;
  Window* top = TopLevelOf(w);
  if (!top || !top->surface || !ReallyVisible(w)) return;
  const NcLayout l = Layout(w);
  if (w->child()) {
    // A child's frame is drawn through a window DC, cut to its parents.
    if (l.kind == NcLayout::None && Empty(l.vscroll)) return;
    const HDC hdc = GetWindowDC(w->hwnd);
    const HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    if (l.kind != NcLayout::None) {
      const RECT all{0, 0, w->width(), w->height()};
      // A child gets this one-pixel outline whatever its frame kind.
      FrameRect(hdc, &all, frame);
    }
    if (!Empty(l.vscroll)) PaintScrollBar(w, hdc);
    DeleteObject(frame);
    ReleaseDC(w->hwnd, hdc);
    return;
  }
  // Active while the desktop's keyboard is with the process, as 3.1 had one active window for all.
  const bool active = TheUser().active == w->hwnd && TheUser().desktop_focus;
  PaintFrame(w, l, active);
  PaintCaption(w, l, active);
  if (!Empty(l.menubar)) {
    // The background and the line under it go first, since the titles are drawn over them.
    Fill(*w->surface, {l.menubar.left, l.menubar.top, l.menubar.right, l.menubar.bottom - 1}, Sys(COLOR_MENU));
    Fill(*w->surface, {l.menubar.left, l.menubar.bottom - 1, l.menubar.right, l.menubar.bottom},
         Sys(COLOR_WINDOWFRAME));
    PaintMenuBar(w, l.menubar);
  }
  if (!Empty(l.vscroll)) {
    const HDC hdc = GetWindowDC(w->hwnd);
    PaintScrollBar(w, hdc);
    ReleaseDC(w->hwnd, hdc);
  }
  NoteDrawn(w, {0, 0, w->width(), w->height()});
}

// Uses the same layout as the painting, so a click finds what is drawn there. The boxes lie inside
// the caption's rectangle and must be tested before it, or they would all answer HTCAPTION.
int HitTestFrame(Window* w, POINT screen) {
  const RECT s = ScreenRect(w);
  const int x = screen.x - s.left, y = screen.y - s.top;
  if (!Contains({0, 0, w->width(), w->height()}, x, y)) return HTNOWHERE;
  const NcLayout l = Layout(w);
  if (Contains(l.client, x, y)) return HTCLIENT;
  if (Contains(l.sysbox, x, y)) return HTSYSMENU;
  if (Contains(l.minbox, x, y)) return HTMINBUTTON;
  if (Contains(l.maxbox, x, y)) return HTMAXBUTTON;
  if (Contains(l.caption, x, y)) return HTCAPTION;
  if (Contains(l.menubar, x, y)) return HTMENU;
  if (Contains(l.vscroll, x, y)) return HTVSCROLL;
  if (l.kind == NcLayout::Thick) {
    // A corner reaches 24 pixels along both its edges, which makes it easier to catch than a 4 by
    // 4 square. In a 200 wide window the point 10,2 is the top left corner and 100,2 the top edge;
    // corners must therefore be tested before edges.
    const int corner = kCaption + kFrame;
    const bool left = x < kFrame, right = x >= w->width() - kFrame, top = y < kFrame,
               bottom = y >= w->height() - kFrame;
    const bool near_left = x < corner, near_right = x >= w->width() - corner;
    const bool near_top = y < corner, near_bottom = y >= w->height() - corner;
    if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
    if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
    if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
    if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  // What remains is a frame that cannot be sized, such as a dialog frame or a plain border.
  return HTBORDER;
}

// The same 40 by 20 floor for every window; the argument is not used.
Extent SmallestSize(const Window*) { return {2 * kBox, kCaption}; }

// When the display takes the drag over, this returns at once, before the drag has ended. Otherwise
// it reads raw input itself and returns only on button release, Esc or the window's destruction.
void MoveSizeLoop(Window* w, int hit, POINT start) {
  const HWND hwnd = w->hwnd;
  const RECT origin = w->rect;
  Display& display = TheDisplay();
  if (display.BeginMoveSize(hwnd, hit, start)) return;  // the window manager's, reported as it goes
  display.GrabPointer(true);
  for (bool done = false; !done && IsWindow(hwnd);) {
    const InputEvent e = NextRawInput();
    // Each event is applied to the starting rectangle, not the current one, so nothing adds up and
    // moving the pointer back to `start` restores the window exactly.
    RECT r = origin;
    const int dx = e.pos.x - start.x, dy = e.pos.y - start.y;
    switch (e.kind) {
      // The release falls through so that its own position still counts as the last move.
      case InputEvent::Kind::ButtonUp: done = true; [[fallthrough]];
      case InputEvent::Kind::MouseMove:
        if (hit == HTCAPTION) {
          r = Offset(r, dx, dy);
        } else {
          // Only the dragged edge moves, and it stops at the least size from the opposite one:
          // with edges at 100 and 300, dragging the left by 190 gives 260, not 290.
          const Extent least = SmallestSize(w);
          if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
            r.left = std::min(r.left + dx, r.right - least.cx);
          if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
            r.right = std::max(r.right + dx, r.left + least.cx);
          if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top = std::min(r.top + dy, r.bottom - least.cy);
          if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
            r.bottom = std::max(r.bottom + dy, r.top + least.cy);
        }
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        // The window is looked up again because moving it can run code that destroys it.
        if (Window* again = TheUser().Find(hwnd)) PaintNow(again);
        break;
      case InputEvent::Kind::KeyDown:
        if (e.vk == VK_ESCAPE) {
          // Esc puts back the position and size from before the drag.
          MoveWindow(hwnd, origin.left, origin.top, origin.right - origin.left, origin.bottom - origin.top, TRUE);
          done = true;
        }
        break;
      default: break;
    }
  }
  // The pointer stays grabbed if a window holds the capture, and is released otherwise.
  display.GrabPointer(TheUser().capture != nullptr);
}

}  // namespace plat

// An index not listed here answers 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return plat::TheDisplay().width();
    case SM_CYSCREEN: return plat::TheDisplay().height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return plat::kScroll;
    case SM_CYCAPTION: return plat::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return plat::kFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return plat::kMenu;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
  }
  return 0;
}

// Grows a wanted client rectangle to the window rectangle around it, using Layout so that the
// result agrees with what is drawn.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // Lay out a window of the same kind and take the insets it gets.
  plat::Window probe;
  // The scroll bar is not counted; a caller wanting one must add SM_CXVSCROLL to the width.
  probe.style = style & ~WS_VSCROLL;
  probe.ex_style = exStyle;
  // Large enough that the client area is never clamped, so the insets come out whole.
  probe.rect = {0, 0, 1000, 1000};
  // Layout only asks whether there is a menu, so any non-null handle will do.
  if (menu) probe.menu = HMENU(1);
  const RECT c = plat::ClientArea(&probe);
  // With sizing frame, caption and menu the probe's client area is 4,42 to 996,996, so 0,0 to
  // 200,100 becomes -4,-42 to 204,104.
  rect->left -= c.left;
  rect->top -= c.top;
  rect->right += 1000 - c.right;
  rect->bottom += 1000 - c.bottom;
  return TRUE;
}

COLORREF GetSysColor(int index) {
  // An index outside the table gives 0, which is also black, so callers cannot tell the two apart.
  if (index < 0 || index >= static_cast<int>(std::size(plat::kSysColors))) return 0;
  return plat::kSysColors[index];
}
