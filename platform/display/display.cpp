// Choosing the display, and composing the screen from the top levels.
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/headless/headless.h"
#include "display/x11/x11.h"
#include "user/user.h"

namespace plat {

std::unique_ptr<Display> OpenDisplay() {
  const char* which = std::getenv("TAMROD_DISPLAY");
  if (which && std::strcmp(which, "headless") == 0) return std::make_unique<HeadlessDisplay>();
  return X11Display::Open();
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
