// The GDI's objects behind their handles (pens, brushes, fonts, icons and
// cursors, device contexts) and the Gdi service that owns the stock objects
// and the fonts. The API of win16/gdi.h is implemented over these in
// objects.cpp, shapes.cpp, text.cpp and icons.cpp.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api.h"
#include "core/handles.h"
#include "gdi/fonts.h"
#include "gdi/surface.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace plat {

class Pen final : public HandleObject {
 public:
  Pen(int pen_style, COLORREF pen_colour) : style(pen_style), colour(pen_colour) {}
  int style;
  COLORREF colour;
};

class Brush final : public HandleObject {
 public:
  explicit Brush(COLORREF brush_colour, bool is_hollow = false) : colour(brush_colour), hollow(is_hollow) {}
  COLORREF colour;
  bool hollow;
};

class Font final : public HandleObject {
 public:
  explicit Font(const FontSet* faces) : set(faces) {}
  const FontSet* set;
};

// Icons and cursors: an image with binary transparency and a hot spot.
class Image final : public HandleObject {
 public:
  int width = 32, height = 32, hot_x = 0, hot_y = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, alpha 0 is transparent
  std::string name;                   // for the inspection dump: IDC_ARROW, DRPFIL_SINGLE ...
  bool shared = false;                // a stock image: never destroyed
  std::string source;                 // how it was loaded: "#32512", "IconAbout"
};

struct DcState {
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  COLORREF text = RGB(0, 0, 0);
  COLORREF background = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  POINT position{0, 0};
};

// A device context: where logical (0, 0) lies on its surface, and the
// rectangle drawing is cut to, both in surface pixels.
class DeviceContext final : public HandleObject {
 public:
  Surface* surface = nullptr;
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};
  HWND window;  // the window it belongs to, if any
  DcState state;
  std::vector<DcState> saved;

  RECT ToSurface(const RECT& r) const { return Offset(r, origin.x, origin.y); }
};

class TAMROD_API Gdi {
 public:
  explicit Gdi(HandleTable& handles);

  HGDIOBJ Stock(int object) const;
  FontLibrary& fonts() { return fonts_; }

  DeviceContext* FindDC(HDC hdc) const { return handles_.FindAs<DeviceContext>(hdc.value, HandleKind::DC); }
  // A new DC on `surface`, its pen, brush and font the defaults.
  HDC CreateDC(Surface* surface, POINT origin, RECT clip, HWND window);
  void DeleteDC(HDC hdc) { handles_.Remove(hdc.value, HandleKind::DC); }

  // The objects a DC draws with; a deleted object falls back to the default.
  const Pen& PenOf(const DeviceContext& dc) const;
  const Brush* BrushOf(HBRUSH brush) const;
  const FontSet& FontOf(const DeviceContext& dc);
  const FontSet& FontOf(HFONT font);

  Image* FindImage(WORD handle, HandleKind kind) const { return handles_.FindAs<Image>(handle, kind); }
  HandleTable& handles() { return handles_; }
  // Stock icons and cursors by (handle kind, number), made on first use.
  std::map<std::pair<int, WORD>, WORD>& stock_images() { return stock_images_; }

 private:
  HandleTable& handles_;
  FontLibrary fonts_;
  WORD stock_[17] = {};
  std::map<std::pair<int, WORD>, WORD> stock_images_;
};

// The process's GDI, made on first use.
TAMROD_API Gdi& TheGdi();

// Frees an icon or cursor the program loaded (not a stock one); false when
// the handle is none of them.
TAMROD_API bool DestroyImage(HandleKind kind, WORD handle);

// Draws a text on a surface with a font set and colour, from pen position
// (x, baseline top y), cut to `clip`; answers the advance. Shared by the text
// API and by the platform's own drawing of captions and stock icons.
TAMROD_API int DrawTextRun(Surface& surface, const RECT& clip, const FontSet& font, int x, int y, std::string_view text,
                           std::uint32_t ink);
// Width of a text in a font set.
TAMROD_API int TextWidth(FontLibrary& fonts, const FontSet& font, std::string_view text);

}  // namespace plat
