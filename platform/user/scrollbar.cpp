// The vertical scroll bar of a window with WS_VSCROLL, in its non-client
// area: arrows, track and thumb drawn here, and the mouse on it turned into
// WM_VSCROLL (a line at an arrow, a page on the track, the thumb dragged).
// The bar shows only while its range is not empty, as list boxes expect.
#include <algorithm>

#include "display/display.h"
#include "user/controls/controls.h"

namespace plat {
namespace {

// PartsOf works out the bar's geometry afresh from VerticalScrollArea and the window's scroll
// fields, and both drawing and mouse tracking use it, so a press lands on what is painted.
// TrackScrollBar reads input itself until the button is released and only sends WM_VSCROLL: the
// position moves when something calls SetScrollPos. The setters draw nothing themselves but set
// nc_dirty, which gets the frame painted later.
struct Parts {
  RECT up, down, track, thumb;
};

// Arrows and thumb are squares as wide as the bar, so the thumb's top can travel the track's
// height less one square. With a bar 16 wide and 116 high the track runs from 16 to 100 and the
// room is 68; position 50 of 0 to 100 puts the thumb at 16 + 34 = 50. An empty range or a track
// too short leaves the thumb empty.
Parts PartsOf(const Window* w) {
  const RECT a = VerticalScrollArea(w);
  const int s = a.right - a.left;
  Parts p;
  p.up = {a.left, a.top, a.right, a.top + s};
  p.down = {a.left, a.bottom - s, a.right, a.bottom};
  p.track = {a.left, p.up.bottom, a.right, p.down.top};
  p.thumb = {0, 0, 0, 0};
  const int range = w->scroll_max - w->scroll_min;
  const int room = p.track.bottom - p.track.top - s;
  if (range > 0 && room > 0) {
    const int y = p.track.top + room * (w->scroll_pos - w->scroll_min) / range;
    p.thumb = {a.left, y, a.right, y + s};
  }
  return p;
}

void Arrow(HDC hdc, const RECT& r, bool up) {
  DrawBevel(hdc, r, false);
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH).value);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Row i is 2i + 1 pixels wide, so the rows of 1, 3, 5 and 7 form a triangle, built downwards
  // from its tip for up and upwards for down.
  for (int i = 0; i < 4; ++i) {
    const int y = up ? cy - 2 + i : cy + 1 - i;
    const RECT line{cx - i, y, cx + i + 1, y + 1};
    FillRect(hdc, &line, black);
  }
}

}  // namespace

void PaintScrollBar(Window* w, HDC hdc) {
  const Parts p = PartsOf(w);
  HBRUSH track = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
  FillRect(hdc, &p.track, track);
  DeleteObject(track);
  Arrow(hdc, p.up, true);
  Arrow(hdc, p.down, false);
  if (!Empty(p.thumb)) DrawBevel(hdc, p.thumb, false);
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH).value);
  const RECT a = VerticalScrollArea(w);
  const RECT edge{a.left, a.top, a.left + 1, a.bottom};
  // Drawn last, since the arrows and thumb cover the bar's left column too.
  FillRect(hdc, &edge, black);
}

void TrackScrollBar(Window* w, POINT screen) {
  const HWND hwnd = w->hwnd;
  const RECT s = ScreenRect(w);
  const POINT at{screen.x - s.left, screen.y - s.top};
  const Parts p = PartsOf(w);
  auto scroll = [&](WPARAM code, int pos = 0) {
    SendMessage(hwnd, WM_VSCROLL, code, MAKELONG(static_cast<WORD>(pos), 0));
  };
  const bool on_thumb = Contains(p.thumb, at.x, at.y);
  if (Contains(p.up, at.x, at.y)) scroll(SB_LINEUP);
  else if (Contains(p.down, at.x, at.y)) scroll(SB_LINEDOWN);
  else if (!on_thumb && at.y < p.thumb.top) scroll(SB_PAGEUP);
  else if (!on_thumb) scroll(SB_PAGEDOWN);
  // Where the thumb was gripped is kept, so that it does not jump to the pointer at the first
  // move.
  const int grab = at.y - p.thumb.top;
  int pos = w->scroll_pos;
  for (;;) {
    // A press on an arrow or the track has already sent its one message; for it the loop only
    // takes input until the release.
    const InputEvent e = NextRawInput();
    if (!IsWindow(hwnd)) return;
    if (on_thumb && (e.kind == InputEvent::Kind::MouseMove || e.kind == InputEvent::Kind::ButtonUp)) {
      const int room = p.track.bottom - p.track.top - (p.thumb.bottom - p.thumb.top);
      const int y = e.pos.y - s.top - grab - p.track.top;
      const int range = w->scroll_max - w->scroll_min;
      // The inverse of PartsOf: with a room of 68 and a range of 0 to 100, y = 34 gives 3400 / 68
      // = 50. The clamp holds the thumb at an end when the pointer leaves the track, and the
      // product is taken in 64 bits because a large range would overflow an int.
      pos = room > 0 ? w->scroll_min + static_cast<int>(static_cast<long long>(std::clamp(y, 0, room)) * range / room)
                     : w->scroll_min;
      // Set before the message goes out, as its handler may read it: position 70000 arrives in the
      // message as 4464.
      w->scroll_track = pos;
      scroll(e.kind == InputEvent::Kind::ButtonUp ? SB_THUMBPOSITION : SB_THUMBTRACK, pos);
      // The handler may have destroyed the window, so it is looked up again. It is painted here
      // because this loop fetches no WM_PAINT.
      if (Window* again = TheUser().Find(hwnd)) PaintNow(again);
    }
    if (e.kind == InputEvent::Kind::ButtonUp) break;
  }
  if (IsWindow(hwnd)) scroll(SB_ENDSCROLL);
}

}  // namespace plat

int SetScrollPos(HWND hwnd, int, int pos, BOOL redraw) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  if (!w) return 0;
  const int old = w->scroll_pos;
  // std::clamp needs its upper bound no lower than its lower one; a range of 5 to 0 therefore pins
  // the position at 5.
  w->scroll_pos = std::clamp(pos, w->scroll_min, std::max(w->scroll_min, w->scroll_max));
  if (redraw && old != w->scroll_pos) w->nc_dirty = true;
  return old;
}

int GetScrollPos(HWND hwnd, int) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  return w ? w->scroll_pos : 0;
}

void SetScrollRange(HWND hwnd, int, int min, int max, BOOL redraw) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  if (!w) return;
  // Besides saving work, this ends the recursion when a WM_SIZE handler sets the same range again.
  if (w->scroll_min == min && w->scroll_max == max) return;
  const bool was_shown = w->scroll_max > w->scroll_min;
  w->scroll_min = min;
  w->scroll_max = max;
  w->scroll_pos = std::clamp(w->scroll_pos, min, std::max(min, max));
  if (was_shown != (max > min)) {
    // An empty range hides the bar and a range shows it again: the client
    // area changes width, and the window hears of it as of any resize.
    w->nc_dirty = true;
    InvalidateRect(hwnd, nullptr, TRUE);
    RECT c;
    // Read after the new range is stored, so that the size sent is the one with the bar shown or
    // hidden.
    GetClientRect(hwnd, &c);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  } else if (redraw) {
    w->nc_dirty = true;
  }
}

void GetScrollRange(HWND hwnd, int, int* min, int* max) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  if (min) *min = w ? w->scroll_min : 0;
  if (max) *max = w ? w->scroll_max : 0;
}
