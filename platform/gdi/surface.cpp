// Framebuffers and rectangles: see surface.h.
#include "gdi/surface.h"

#include <algorithm>

namespace plat {

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give crossed edges, such as left 20 and right 10; all of these
  // become the same zero rectangle.
  if (Empty(r)) return {0, 0, 0, 0};
  return r;
}

RECT Union(const RECT& a, const RECT& b) {
  // Without these tests, a zero rectangle would stretch the result to the origin.
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The pixel count uses the clamped members, so width_ and height_ must stay declared before
// pixels_.
Surface::Surface(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

// Every pixel becomes `fill`, with no old picture kept; pointers taken earlier from row() must not
// be used afterwards.
void Surface::Resize(int width, int height, std::uint32_t fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, fill);
}

void Surface::Fill(const RECT& r, const RECT& clip, std::uint32_t pixel) {
  // Cutting to bounds() keeps the row pointers inside the buffer; an empty result runs no loop.
  const RECT c = Intersect(Intersect(r, clip), bounds());
  for (int y = c.top; y < c.bottom; ++y) std::fill(row(y) + c.left, row(y) + c.right, pixel);
}

void Surface::Invert(const RECT& r, const RECT& clip) {
  const RECT c = Intersect(Intersect(r, clip), bounds());
  for (int y = c.top; y < c.bottom; ++y) {
    for (int x = c.left; x < c.right; ++x) row(y)[x] ^= 0xFFFFFF;
  }
}

}  // namespace plat
