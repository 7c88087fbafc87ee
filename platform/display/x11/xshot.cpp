// tamrod_xshot OUT.png: the whole screen of $DISPLAY as a PNG. The run
// command uses it to show what the program looks like on a private Xvfb.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "display/x11/x11.h"

int main(int argc, char** argv) {
  // An option is never taken for the file to write.
  const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(help ? stdout : stderr, "usage: tamrod_xshot OUT.png\n");
    return help ? 0 : 2;
  }
  ::Display* dpy = plat::x11::OpenDisplay();
  if (!dpy) {
    std::fprintf(stderr, "tamrod_xshot: cannot open the X display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
  XImage* image = XGetImage(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "tamrod_xshot: cannot read the screen\n");
    XCloseDisplay(dpy);
    return 1;
  }
  plat::Surface shot(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) shot.row(y)[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  }
  XDestroyImage(image);
  XCloseDisplay(dpy);
  if (!plat::WritePng(shot, argv[1])) {
    std::fprintf(stderr, "tamrod_xshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
