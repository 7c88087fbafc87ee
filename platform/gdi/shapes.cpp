// Rectangles and lines, pixel for pixel as the program draws them: a
// Rectangle's pen border lies on its outermost pixels, a line colours its
// pixels up to but not including its end point, the focus frame inverts
// every other pixel so that drawing it twice restores the picture.
#include <cstdlib>

#include "gdi/gdi.h"

namespace {

using plat::DeviceContext;
using plat::TheGdi;

// The clip is tested in surface coordinates, so the DC origin is added first; row() does no range
// check of its own.
void PutPixel(DeviceContext& dc, int x, int y, std::uint32_t pixel) {
  const int sx = x + dc.origin.x, sy = y + dc.origin.y;
  if (plat::Contains(dc.clip, sx, sy)) dc.surface->row(sy)[sx] = pixel;
}

// Bresenham from (x0, y0) towards (x1, y1), the end point left out.
void Line(DeviceContext& dc, int x0, int y0, int x1, int y1, std::uint32_t pixel) {
  // dy is kept negative, so one error term serves both axes. From (0, 0) to (3, 1): dx = 3, dy =
  // -1, err = 2, and the pixels set are (0, 0), (1, 0) and (2, 1).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    PutPixel(dc, x0, y0, pixel);
    // Doubled once, before either step changes err, so both tests judge the same error and may
    // both pass, giving a diagonal step.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Takes a logical rectangle. Right and bottom are exclusive, hence the - 1 on those edges. The
// corners are filled twice, which is harmless only because Fill overwrites.
void Frame(DeviceContext& dc, const RECT& r, std::uint32_t pixel) {
  const RECT s = dc.ToSurface(r);
  dc.surface->Fill({s.left, s.top, s.right, s.top + 1}, dc.clip, pixel);
  dc.surface->Fill({s.left, s.bottom - 1, s.right, s.bottom}, dc.clip, pixel);
  dc.surface->Fill({s.left, s.top, s.left + 1, s.bottom}, dc.clip, pixel);
  dc.surface->Fill({s.right - 1, s.top, s.right, s.bottom}, dc.clip, pixel);
}

}  // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return FALSE;
  const RECT r{left, top, right, bottom};
  // The interior is filled out to the edges first and the pen's frame then drawn over it; the
  // other order would erase the border.
  if (const plat::Brush* b = TheGdi().BrushOf(dc->state.brush); b && !b->hollow) {
    dc->surface->Fill(dc->ToSurface(r), dc->clip, plat::ToPixel(b->colour));
  }
  const plat::Pen& pen = TheGdi().PenOf(*dc);
  if (pen.style != PS_NULL) Frame(*dc, r, plat::ToPixel(pen.colour));
  return TRUE;
}

// A hollow brush paints nothing but still answers 1; 0 means an unknown DC or brush, or a null
// rectangle.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  const plat::Brush* b = TheGdi().BrushOf(brush);
  if (!dc || !rect || !b) return 0;
  if (!b->hollow) dc->surface->Fill(dc->ToSurface(*rect), dc->clip, plat::ToPixel(b->colour));
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  const plat::Brush* b = TheGdi().BrushOf(brush);
  // Frame's strips are one pixel thick even when the rectangle has no width: with left = right = 5
  // the left strip would still colour column 5.
  if (!dc || !rect || !b || plat::Empty(*rect)) return 0;
  if (!b->hollow) Frame(*dc, *rect, plat::ToPixel(b->colour));
  return 1;
}

void DrawFocusRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc || !rect || plat::Empty(*rect)) return;
  const RECT s = dc->ToSurface(*rect);
  auto invert = [&](int x, int y) {
    // The parity comes from surface coordinates, so a second call hits the same pixels only while
    // the DC origin and clip are unchanged.
    if (((x + y) & 1) == 0 && plat::Contains(dc->clip, x, y)) dc->surface->row(y)[x] ^= 0xFFFFFF;
  };
  for (int x = s.left; x < s.right; ++x) {
    invert(x, s.top);
    // In a rectangle one row high, top and bottom are the same row, and inverting it twice would
    // cancel out.
    if (s.bottom - 1 > s.top) invert(x, s.bottom - 1);
  }
  // The corners belong to the rows above, so the columns leave them out.
  for (int y = s.top + 1; y < s.bottom - 1; ++y) {
    invert(s.left, y);
    if (s.right - 1 > s.left) invert(s.right - 1, y);
  }
}

void InvertRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (dc && rect) dc->surface->Invert(dc->ToSurface(*rect), dc->clip);
}

DWORD MoveTo(HDC hdc, int x, int y) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  const POINT old = dc->state.position;
  dc->state.position = {x, y};
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return FALSE;
  const plat::Pen& pen = TheGdi().PenOf(*dc);
  if (pen.style != PS_NULL) Line(*dc, dc->state.position.x, dc->state.position.y, x, y, plat::ToPixel(pen.colour));
  // The position moves even with a null pen. The end pixel is left for the next LineTo, which
  // starts there.
  dc->state.position = {x, y};
  return TRUE;
}

// Neither reads nor moves the DC's current position.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  const plat::Pen& pen = TheGdi().PenOf(*dc);
  if (pen.style == PS_NULL) return TRUE;
  for (int i = 0; i + 1 < count; ++i) {
    Line(*dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, plat::ToPixel(pen.colour));
  }
  return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0xFFFFFFFF;
  const int sx = x + dc->origin.x, sy = y + dc->origin.y;
  // No pixel can give this value, since FromPixel leaves the top byte zero.
  if (!plat::Contains(dc->clip, sx, sy)) return 0xFFFFFFFF;
  return plat::FromPixel(dc->surface->at(sx, sy));
}
