// Icons and cursors: the program's resource images, the platform's stock
// icons (information, question, exclamation, stop, application) and cursors
// (arrow, hourglass, I-beam), drawn here, and DrawIcon.
#include <cstring>

#include "gdi/gdi.h"
#include "kernel/resource.h"

namespace plat {
namespace {

// Turns icon and cursor names into image handles and paints icons on a device context. Load tries
// the stock pictures first: a number that has one is drawn on a small canvas once, kept in the
// Gdi's map and shared from then on. Other names are looked up in the program's resources and
// copied into a new image at each load, which DestroyImage can free while it refuses the shared
// ones. DrawIcon resolves both handles and copies the opaque pixels that fall inside the clip.
constexpr std::uint32_t kClear = 0;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A picture that starts fully clear, where later shapes paint over earlier ones. Set drops points
// outside the 32 by 32 area, so the shapes need no clipping of their own.
struct Canvas {
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(32 * 32, kClear);
  void Set(int x, int y, std::uint32_t c) {
    if (x >= 0 && x < 32 && y >= 0 && y < 32) px[static_cast<std::size_t>(y) * 32 + x] = c;
  }
  void Disc(int cx, int cy, int r, std::uint32_t fill) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Comparing squared distances avoids roots. With r = 14, values from 170 to 196 form the
        // black rim, about a pixel wide, and those up to 169 take the fill colour.
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r) Set(x, y, d > (r - 1) * (r - 1) ? kBlack : fill);
      }
  }
  // The right and bottom edges are exclusive, so a box from 3 to 29 paints columns 3 to 28.
  void Box(int l, int t, int r, int b, std::uint32_t c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y, c);
  }
  // A character of the 16-pixel font at twice its size, centred.
  void BigChar(char c, std::uint32_t ink) {
    const FontSet& font = TheGdi().fonts().Get(16, false, true, false);
    // One half-width cell of the 16-pixel font. The ground is 0 and the ink is not, so a nonzero
    // pixel means ink below.
    Surface glyph(8, 16, 0);
    DrawTextRun(glyph, glyph.bounds(), font, 0, 0, std::string_view(&c, 1), 0xFFFFFF);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if (glyph.at(x, y)) Box(8 + 2 * x, 2 * y - 2, 10 + 2 * x, 2 * y, ink);
  }
};

std::unique_ptr<Image> FromCanvas(const Canvas& c, const char* name) {
  auto image = std::make_unique<Image>();
  image->pixels = c.px;
  image->name = name;
  // Marks the picture as stock, which makes DestroyImage leave it alone. Width and height keep the
  // Image defaults of 32, which match the canvas.
  image->shared = true;
  return image;
}

std::unique_ptr<Image> StockIcon(WORD id) {
  Canvas c;
  switch (id) {
    case IDI_ASTERISK:
      c.Disc(15, 15, 14, kWhite);
      c.BigChar('i', 0xFF000080u);
      return FromCanvas(c, "IDI_ASTERISK");
    case IDI_QUESTION:
      c.Disc(15, 15, 14, kWhite);
      c.BigChar('?', 0xFF000080u);
      return FromCanvas(c, "IDI_QUESTION");
    case IDI_EXCLAMATION:
      c.Disc(15, 15, 14, 0xFFFFFF00u);
      c.BigChar('!', kBlack);
      return FromCanvas(c, "IDI_EXCLAMATION");
    case IDI_HAND:
      c.Disc(15, 15, 14, 0xFFFF0000u);
      c.Box(7, 13, 24, 18, kWhite);
      return FromCanvas(c, "IDI_HAND");
    case IDI_APPLICATION:
      // The white box is one pixel smaller on each side than the black one, which leaves a frame;
      // the last box paints a four-line title strip over the white.
      c.Box(2, 4, 30, 28, kBlack);
      c.Box(3, 5, 29, 27, kWhite);
      c.Box(3, 5, 29, 9, 0xFF000080u);
      return FromCanvas(c, "IDI_APPLICATION");
  }
  // No picture for this number: Load then goes on to the program's resources.
  return nullptr;
}

// Cursors as pictures: 'X' black, '.' white, anything else clear.
std::unique_ptr<Image> FromArt(const char* const* rows, int hot_x, int hot_y, const char* name) {
  Canvas c;
  // The list of rows must end with a null pointer. Rows may differ in length, since whatever a
  // string does not reach stays clear.
  for (int y = 0; rows[y]; ++y)
    for (int x = 0; rows[y][x]; ++x) c.Set(x, y, rows[y][x] == 'X' ? kBlack : rows[y][x] == '.' ? kWhite : kClear);
  auto image = FromCanvas(c, name);
  image->hot_x = hot_x;
  image->hot_y = hot_y;
  return image;
}

std::unique_ptr<Image> StockCursor(WORD id) {
  static const char* const arrow[] = {"X",           "XX",         "X.X",       "X..X",      "X...X",
                                      "X....X",      "X.....X",    "X......X",  "X.......X", "X........X",
                                      "X.....XXXXX", "X..X..X",    "X.X X..X",  "XX   X..X", "X    X..X",
                                      "      X..X",  "      X..X", "       XX", nullptr};
  static const char* const wait[] = {"XXXXXXXXXXXXXXX", "X.............X", "XXXXXXXXXXXXXXX", " X...........X",
                                     " X...........X",  " X..X.X.X.X..X",  "  X..X.X.X..X",   "   X..X.X..X",
                                     "    X..X..X",     "     X...X",      "     X...X",      "    X..X..X",
                                     "   X...X...X",    "  X..X.X.X..X",   " X..X.X.X.X..X",  " X.X.X.X.X.X.X",
                                     "XXXXXXXXXXXXXXX", "X.............X", "XXXXXXXXXXXXXXX", nullptr};
  static const char* const ibeam[] = {"XXX XXX", "   X", "   X", "   X", "   X", "   X", "   X",    "   X",
                                      "   X",    "   X", "   X", "   X", "   X", "   X", "XXX XXX", nullptr};
  // The two numbers are the hot spot, the pixel that counts as the pointer's position: the arrow's
  // tip, the waist of the hourglass, and a point on the stem of the I-beam.
  switch (id) {
    case IDC_ARROW: return FromArt(arrow, 0, 0, "IDC_ARROW");
    case IDC_WAIT: return FromArt(wait, 7, 9, "IDC_WAIT");
    case IDC_IBEAM: return FromArt(ibeam, 3, 8, "IDC_IBEAM");
  }
  return nullptr;
}

std::unique_ptr<Image> FromResource(const rcdata::Image& r) {
  auto image = std::make_unique<Image>();
  image->width = r.width;
  image->height = r.height;
  image->hot_x = r.hot_x;
  image->hot_y = r.hot_y;
  // The pixels are copied, so the image does not depend on the resource data afterwards. The
  // shared flag stays false, which lets the program destroy it.
  image->pixels.assign(r.pixels, r.pixels + static_cast<std::size_t>(r.width) * r.height);
  image->name = r.name ? r.name : std::to_string(r.id);
  return image;
}

// Stock images are made once and shared; resource images are new each load.
WORD Load(HandleKind kind, LPCSTR name) {
  if (!name) return 0;
  auto& stock = TheGdi().stock_images();
  // The name may be a number in a pointer's place, so it must not be read as a string before this
  // test.
  if (IS_INTRESOURCE(name)) {
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    // The kind is part of the key because the numbers overlap: in Windows 32512 is both
    // IDI_APPLICATION and IDC_ARROW.
    auto key = std::make_pair(static_cast<int>(kind), id);
    if (auto it = stock.find(key); it != stock.end()) return it->second;
    auto image = kind == HandleKind::Icon ? StockIcon(id) : StockCursor(id);
    // Only numbers with a picture enter the map. A stock picture takes precedence over a resource
    // of the same number.
    if (image) {
      image->source = "#" + std::to_string(id);
      return stock[key] = TheGdi().handles().Add(kind, std::move(image));
    }
  }
  const rcdata::Image* r = kind == HandleKind::Icon ? FindIcon(name) : FindCursor(name);
  if (!r) return 0;
  auto image = FromResource(*r);
  image->source = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
  return TheGdi().handles().Add(kind, std::move(image));
}

}  // namespace

bool DestroyImage(HandleKind kind, WORD handle) {
  Image* image = TheGdi().FindImage(handle, kind);
  // An unknown handle, or one of the other kind, gives false just as a stock image does.
  if (!image || image->shared) return false;
  TheGdi().handles().Remove(handle, kind);
  return true;
}
}  // namespace plat

// The instance is ignored, here and for cursors: the name alone decides what is loaded.
HICON LoadIcon(HINSTANCE, LPCSTR name) { return HICON(plat::Load(plat::HandleKind::Icon, name)); }
HCURSOR LoadCursor(HINSTANCE, LPCSTR name) { return HCURSOR(plat::Load(plat::HandleKind::Cursor, name)); }
BOOL DestroyIcon(HICON icon) { return plat::DestroyImage(plat::HandleKind::Icon, icon.value); }

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  plat::DeviceContext* dc = plat::TheGdi().FindDC(hdc);
  const plat::Image* image = plat::TheGdi().FindImage(icon.value, plat::HandleKind::Icon);
  if (!dc || !image) return FALSE;
  for (int row = 0; row < image->height; ++row) {
    // x and y are logical; adding the origin gives surface pixels, the units the clip is in.
    const int sy = y + row + dc->origin.y;
    for (int col = 0; col < image->width; ++col) {
      const int sx = x + col + dc->origin.x;
      const std::uint32_t p = image->pixels[static_cast<std::size_t>(row) * image->width + col];
      // Alpha only decides between drawing and skipping, with 0x80 as the limit, and is stripped
      // before the pixel is stored. CreateDC cuts the clip to the surface's bounds, so this test
      // also keeps the write inside the surface.
      if ((p >> 24) >= 0x80 && plat::Contains(dc->clip, sx, sy)) dc->surface->row(sy)[sx] = p & 0xFFFFFF;
    }
  }
  return TRUE;
}
