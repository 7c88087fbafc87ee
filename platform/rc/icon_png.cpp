// tamrod_icon_png IN.xpm SIZE OUT.png: one of the program's icons as a PNG
// of SIZE x SIZE pixels (each pixel of the icon repeated as often as it
// takes, nearest first), for the desktop's icon theme. A build-time tool.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "display/display.h"
#include "rc/xpm.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tamrod_icon_png IN.xpm SIZE OUT.png\n");
    return 2;
  }
  rc::Image icon;
  try {
    rc::ReadXpm(argv[1], icon);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tamrod_icon_png: %s\n", e.what());
    return 1;
  }
  const int size = std::atoi(argv[2]);
  if (size <= 0 || icon.width == 0 || icon.height == 0) return 2;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      out[static_cast<std::size_t>(y) * size + x] =
          icon.pixels[static_cast<std::size_t>(y * icon.height / size) * icon.width + x * icon.width / size];
    }
  }
  return plat::WritePngWithAlpha(out, size, size, argv[3]) ? 0 : 1;
}
