// A framebuffer of 0x00RRGGBB pixels and the rectangle helpers every drawing
// routine uses. Each top-level window owns one the size of its whole window;
// icons are drawn from such images too.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api.h"
#include "win16/types.h"

namespace plat {

inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
TAMROD_API RECT Intersect(const RECT& a, const RECT& b);
TAMROD_API RECT Union(const RECT& a, const RECT& b);  // an empty rectangle adds nothing
TAMROD_API RECT Offset(RECT r, int dx, int dy);
inline bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// COLORREF (0x00BBGGRR) to a pixel (0x00RRGGBB) and back.
inline std::uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF FromPixel(std::uint32_t p) { return ToPixel(p & 0xFFFFFF); }

class TAMROD_API Surface {
 public:
  Surface(int width, int height, std::uint32_t fill = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  RECT bounds() const { return {0, 0, width_, height_}; }
  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::uint32_t at(int x, int y) const { return row(y)[x]; }
  void Resize(int width, int height, std::uint32_t fill);
  // Fills `r`, cut to the surface and to `clip`.
  void Fill(const RECT& r, const RECT& clip, std::uint32_t pixel);
  void Invert(const RECT& r, const RECT& clip);

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace plat
