// Choosing the display.
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/headless/headless.h"
#include "display/x11/x11.h"

namespace plat {

// Picks the headless display only when TAMROD_DISPLAY is exactly "headless"; unset or any other
// value means X11, whose failure comes back as nullptr.
std::unique_ptr<Display> OpenDisplay() {
  const char* which = std::getenv("TAMROD_DISPLAY");
  if (which && std::strcmp(which, "headless") == 0) return std::make_unique<HeadlessDisplay>();
  return X11Display::Open();
}

}  // namespace plat
