// Invalidation and painting: update rectangles per window, WM_PAINT when the
// queue is empty (parents before their children), BeginPaint and EndPaint,
// device contexts of windows cut to themselves and their parents, and
// showing what was drawn on the display: at once when a window paints
// outside the message loop (paced to one present per 16 ms), and in full
// before the process waits.
#include <algorithm>
#include <utility>

#include "display/display.h"
#include "gdi/gdi.h"
#include "user/user.h"

namespace plat {
namespace {

// The part of the top level's surface a window may draw on: its client area
// (or whole window) cut to its parents' client areas.
RECT DrawableArea(Window* w, bool whole) {
  const POINT off = SurfaceOffset(w);
  const RECT c = ClientArea(w);
  RECT area = whole ? RECT{off.x, off.y, off.x + w->width(), off.y + w->height()} : Offset(c, off.x, off.y);
  for (Window* p = w->child() ? TheUser().Find(w->parent) : nullptr; p;
       p = p->child() ? TheUser().Find(p->parent) : nullptr) {
    const POINT po = SurfaceOffset(p);
    area = Intersect(area, Offset(ClientArea(p), po.x, po.y));
  }
  return area;
}

void InvalidateTree(Window* w, RECT client_rect, bool erase) {
  const RECT c = ClientArea(w);
  const RECT r = Intersect(client_rect, {0, 0, c.right - c.left, c.bottom - c.top});
  if (Empty(r)) return;
  w->update = Union(w->update, r);
  w->erase = w->erase || erase;
  for (HWND h : w->children) {
    Window* child = TheUser().Find(h);
    if (!child || !child->visible) continue;
    const RECT overlap = Intersect(r, child->rect);
    if (Empty(overlap)) continue;
    child->nc_dirty = true;
    const RECT cc = ClientArea(child);
    InvalidateTree(child, Offset(overlap, -child->rect.left - cc.left, -child->rect.top - cc.top), erase);
  }
}

bool CanPaint(const Window* w) {
  for (const Window* p = w; p; p = p->child() ? TheUser().Find(p->parent) : nullptr) {
    if (!p->redraw) return false;
  }
  return ReallyVisible(w);
}

Window* FirstToPaint(Window* w) {
  if (!w || !ReallyVisible(w) || !w->redraw) return nullptr;
  if (w->nc_dirty || !Empty(w->update)) return w;
  // Siblings paint from the top of the z-order down, as 3.1 found them: where
  // controls overlap (a label over an edit's border) the lower one's drawing stays.
  for (HWND child : w->children) {
    if (Window* found = FirstToPaint(TheUser().Find(child))) return found;
  }
  return nullptr;
}

}  // namespace

void InvalidateWhole(Window* w) {
  w->nc_dirty = true;
  const RECT c = ClientArea(w);
  InvalidateTree(w, {0, 0, c.right - c.left, c.bottom - c.top}, true);
  for (HWND h : w->children) {
    if (Window* child = TheUser().Find(h)) InvalidateWhole(child);
  }
}

Window* NextToPaint() {
  for (HWND h : TheUser().top_levels) {
    if (Window* w = FirstToPaint(TheUser().Find(h))) return w;
  }
  return nullptr;
}

void PaintNow(Window* w) {
  if (!w || !CanPaint(w)) return;
  const HWND hwnd = w->hwnd;
  if (w->nc_dirty) Send(w, WM_NCPAINT, 1, 0);
  if (!IsWindow(hwnd)) return;
  if (!Empty(w->update)) {
    Send(w, WM_PAINT, 0, 0);
    if (!IsWindow(hwnd)) return;
    w->update = {};  // a procedure that did not paint does not get asked again here
  }
  const std::vector<HWND> children = w->children;
  for (HWND child : children) PaintNow(TheUser().Find(child));
}

// A text changed many times within one frame (the path of a search run)
// is drawn once, as it stands when the frame is due: the screen shows the
// same at that granularity, and a change costs only the copy of its text.
void PaintAtNextFrame(Window* w) {
  User& user = TheUser();
  if (std::find(user.late_paints.begin(), user.late_paints.end(), w->hwnd) == user.late_paints.end()) {
    user.late_paints.push_back(w->hwnd);
  }
  if (!HasDisplay() || TheDisplay().now() - user.last_present >= 16) PaintLate();
}

void PaintLate() {
  for (HWND h : std::exchange(TheUser().late_paints, {})) PaintNow(TheUser().Find(h));
}

void NoteDrawn(Window* top, const RECT& r) {
  if (!top) return;
  top->presented_dirty = Union(top->presented_dirty, Intersect(r, {0, 0, top->width(), top->height()}));
}

void PresentDirty(bool force) {
  if (!HasDisplay()) return;
  Display& display = TheDisplay();
  User& user = TheUser();
  const DWORD now = display.now();
  if (!force && now - user.last_present < 16) return;
  user.last_present = now;
  if (!user.late_paints.empty()) PaintLate();  // what waited for this frame
  for (HWND h : user.top_levels) {
    Window* w = user.Find(h);
    if (!w || !w->surface || Empty(w->presented_dirty)) continue;
    if (ReallyVisible(w)) display.Present(h, *w->surface, w->presented_dirty);
    w->presented_dirty = {};
  }
}

Surface ComposeScreen(int width, int height) {
  Surface screen(width, height, ToPixel(GetSysColor(COLOR_BACKGROUND)));
  const auto& tops = TheUser().top_levels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    const Window* w = TheUser().Find(*it);
    if (!w || !w->surface || !ReallyVisible(w)) continue;
    const RECT r = Intersect(w->rect, screen.bounds());
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* src = w->surface->row(y - w->rect.top);
      std::uint32_t* dst = screen.row(y);
      for (int x = r.left; x < r.right; ++x) dst[x] = src[x - w->rect.left];
    }
  }
  return screen;
}

}  // namespace plat

using plat::TheUser;
using plat::Window;

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    for (HWND h : TheUser().top_levels) InvalidateRect(h, rect, erase);
    return;
  }
  Window* w = TheUser().Find(hwnd);
  if (!w) return;
  const RECT c = plat::ClientArea(w);
  plat::InvalidateTree(w, rect ? *rect : RECT{0, 0, c.right - c.left, c.bottom - c.top}, erase);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return;
  // The update area is kept as one rectangle: it goes when the rectangle validated covers it.
  if (!rect || plat::Union(*rect, w->update) == *rect || plat::Empty(w->update)) {
    w->update = {};
    w->erase = false;
  }
}

void UpdateWindow(HWND hwnd) { plat::PaintNow(TheUser().Find(hwnd)); }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = TheUser().Find(hwnd);
  if (!w || !ps) return nullptr;
  if (w->nc_dirty) plat::Send(w, WM_NCPAINT, 1, 0);
  const RECT update = w->update;
  const bool erase = w->erase;
  w->update = {};
  w->erase = false;
  // What the parent paints over, its children paint again after it: a child
  // painted at once earlier stays on top.
  for (HWND h : w->children) {
    Window* child = TheUser().Find(h);
    if (!child || !child->visible) continue;
    const RECT overlap = plat::Intersect(update, child->rect);
    if (plat::Empty(overlap)) continue;
    child->nc_dirty = true;
    InvalidateRect(h, nullptr, TRUE);
  }
  const HDC hdc = GetDC(hwnd);
  if (plat::DeviceContext* dc = plat::TheGdi().FindDC(hdc)) dc->clip = plat::Intersect(dc->clip, dc->ToSurface(update));
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  if (erase && hdc) ps->fErase = plat::Send(w, WM_ERASEBKGND, hdc.value, 0) ? FALSE : TRUE;
  return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps) ReleaseDC(hwnd, ps->hdc);
}

namespace {
HDC WindowDC(HWND hwnd, bool whole) {
  Window* w = TheUser().Find(hwnd);
  Window* top = plat::TopLevelOf(w);
  if (!w || !top || !top->surface) return nullptr;
  const POINT off = plat::SurfaceOffset(w);
  const RECT c = plat::ClientArea(w);
  const POINT origin = whole ? off : POINT{off.x + c.left, off.y + c.top};
  // A window that is not shown draws nowhere.
  const RECT clip = plat::ReallyVisible(w) ? plat::DrawableArea(w, whole) : RECT{0, 0, 0, 0};
  return plat::TheGdi().CreateDC(top->surface.get(), origin, clip, hwnd);
}
}  // namespace

HDC GetDC(HWND hwnd) { return WindowDC(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return WindowDC(hwnd, true); }

int ReleaseDC(HWND, HDC hdc) {
  plat::DeviceContext* dc = plat::TheGdi().FindDC(hdc);
  if (!dc) return 0;
  if (Window* w = TheUser().Find(dc->window)) {
    plat::NoteDrawn(plat::TopLevelOf(w), dc->clip);
  }
  plat::TheGdi().DeleteDC(hdc);
  plat::PresentDirty(false);
  return 1;
}
