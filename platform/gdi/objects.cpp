// GDI objects: stock objects, pens, brushes, fonts, selection into device
// contexts, SaveDC and RestoreDC, colours and modes.
#include <cstring>

#include "gdi/gdi.h"

namespace plat {

// Keeps the process's pens, brushes, fonts and device contexts in one handle table and implements
// the calls that make, select and delete them. A context stores handles, not pointers, so they are
// resolved again at each use, and PenOf and FontOf fall back to a stock object when the selected
// one is gone. The stock objects are created together with the Gdi, on the first call here. SaveDC
// and RestoreDC copy the drawing state to and from a stack held in the context.
Gdi& TheGdi() {
  static Gdi gdi(TheHandles());
  return gdi;
}

Gdi::Gdi(HandleTable& handles) : handles_(handles) {
  auto brush = [&](COLORREF c, bool hollow = false) {
    return handles_.Add(HandleKind::Brush, std::make_unique<Brush>(c, hollow));
  };
  auto pen = [&](int style, COLORREF c) { return handles_.Add(HandleKind::Pen, std::make_unique<Pen>(style, c)); };
  // The stock number is the index into stock_. Numbers not set in this constructor stay 0, and
  // Stock answers them with a null handle.
  stock_[WHITE_BRUSH] = brush(RGB(255, 255, 255));
  stock_[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
  stock_[GRAY_BRUSH] = brush(RGB(128, 128, 128));
  stock_[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
  stock_[BLACK_BRUSH] = brush(RGB(0, 0, 0));
  stock_[NULL_BRUSH] = brush(0, true);
  stock_[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
  stock_[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
  stock_[NULL_PEN] = pen(PS_NULL, 0);
  // The system fonts are resolved when first drawn with, so that a process
  // that never draws text needs no font files.
  stock_[SYSTEM_FONT] = handles_.Add(HandleKind::Font, std::make_unique<Font>(nullptr));
  stock_[SYSTEM_FIXED_FONT] = handles_.Add(HandleKind::Font, std::make_unique<Font>(nullptr));
}

HGDIOBJ Gdi::Stock(int object) const {
  // SYSTEM_FIXED_FONT is the highest number stored, so this bound keeps the index inside stock_.
  if (object < 0 || object > SYSTEM_FIXED_FONT) return nullptr;
  return HGDIOBJ(stock_[object]);
}

HDC Gdi::CreateDC(Surface* surface, POINT origin, RECT clip, HWND window) {
  auto dc = std::make_unique<DeviceContext>();
  dc->surface = surface;
  dc->origin = origin;
  // Cutting the clip to the surface lets drawing code test against the clip alone. The surface is
  // kept as a bare pointer: it must not be null and has to outlive the context.
  dc->clip = Intersect(clip, surface->bounds());
  dc->window = window;
  dc->state.pen = HPEN(stock_[BLACK_PEN]);
  dc->state.brush = HBRUSH(stock_[WHITE_BRUSH]);
  dc->state.font = HFONT(stock_[SYSTEM_FONT]);
  return HDC(handles_.Add(HandleKind::DC, std::move(dc)));
}

const Pen& Gdi::PenOf(const DeviceContext& dc) const {
  if (const Pen* p = handles_.FindAs<Pen>(dc.state.pen.value, HandleKind::Pen)) return *p;
  // Dereferenced without a test, which relies on DeleteObject never removing a stock pen.
  return *handles_.FindAs<Pen>(stock_[BLACK_PEN], HandleKind::Pen);
}

// Unlike pens and fonts there is no fallback here: a deleted or null brush gives nullptr, which
// the caller has to handle.
const Brush* Gdi::BrushOf(HBRUSH brush) const { return handles_.FindAs<Brush>(brush.value, HandleKind::Brush); }

const FontSet& Gdi::FontOf(HFONT font) {
  Font* f = handles_.FindAs<Font>(font.value, HandleKind::Font);
  if (!f) f = handles_.FindAs<Font>(stock_[SYSTEM_FONT], HandleKind::Font);
  // A system font gets its faces at first use and keeps them, so later calls skip the search. The
  // first use can end the process if the font files are missing.
  if (!f->set) f->set = &fonts_.Get(16, false, false, false);
  return *f->set;
}

const FontSet& Gdi::FontOf(const DeviceContext& dc) { return FontOf(dc.state.font); }

}  // namespace plat

using plat::TheGdi;

HGDIOBJ GetStockObject(int object) { return TheGdi().Stock(object); }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  plat::DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return nullptr;
  plat::HandleTable& h = TheGdi().handles();
  // The handle does not tell its kind, so the table is asked for each in turn. The old handle of
  // that kind is returned for the caller to put back later; an object of no known kind leaves the
  // context as it was.
  if (h.Find(object.value, plat::HandleKind::Pen)) {
    HPEN old = dc->state.pen;
    dc->state.pen = HPEN(object.value);
    return old;
  }
  if (h.Find(object.value, plat::HandleKind::Brush)) {
    HBRUSH old = dc->state.brush;
    dc->state.brush = HBRUSH(object.value);
    return old;
  }
  if (h.Find(object.value, plat::HandleKind::Font)) {
    HFONT old = dc->state.font;
    dc->state.font = HFONT(object.value);
    return old;
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  for (int i = 0; i <= SYSTEM_FIXED_FONT; ++i) {
    // Unused stock numbers give a null handle, so without the second test a null object would
    // match one of them and count as deleted.
    if (TheGdi().Stock(i) == object && object) return TRUE;  // stock objects stay
  }
  plat::HandleTable& h = TheGdi().handles();
  for (auto kind : {plat::HandleKind::Pen, plat::HandleKind::Brush, plat::HandleKind::Font}) {
    // Contexts that still have the object selected are not told; they notice when they next
    // resolve the handle.
    if (h.Remove(object.value, kind)) return TRUE;
  }
  return FALSE;
}

// The unnamed parameter, the width, is ignored.
HPEN CreatePen(int style, int, COLORREF colour) {
  return HPEN(TheGdi().handles().Add(plat::HandleKind::Pen, std::make_unique<plat::Pen>(style, colour)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return HBRUSH(TheGdi().handles().Add(plat::HandleKind::Brush, std::make_unique<plat::Brush>(colour)));
}

HFONT CreateFont(int height, int, int, int, int weight, BYTE, BYTE underline, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                 LPCSTR face) {
  // "System" and "FixedSys" are the 16-pixel gothic; 標準明朝 asks for mincho;
  // every other face is gothic at the nearest of the sizes there are.
  const bool system = face && (std::strcmp(face, "System") == 0 || std::strcmp(face, "FixedSys") == 0);
  const bool mincho = face && std::strcmp(face, "標準明朝") == 0;
  // A weight of 600 or more selects the bold files. The set belongs to the font library and is
  // shared by equal requests, so deleting the font handle frees only the small Font object.
  const plat::FontSet& set = TheGdi().fonts().Get(system ? 16 : height, mincho, weight >= 600, underline != 0);
  return HFONT(TheGdi().handles().Add(plat::HandleKind::Font, std::make_unique<plat::Font>(&set)));
}

int SaveDC(HDC hdc) {
  plat::DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  // The new depth is the number RestoreDC takes: the first save gives 1, which leaves 0 free to
  // mean failure.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  plat::DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc || dc->saved.empty()) return FALSE;
  // A negative number counts back from the last save.
  const int n = static_cast<int>(dc->saved.size());
  // With three saves, both -1 and 3 give index 2, and 1 gives index 0. A request for 0 becomes -1
  // and is refused.
  const int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  dc->state = dc->saved[static_cast<std::size_t>(index)];
  // The restored state and all later ones are dropped, so restoring number 1 of three empties the
  // stack.
  dc->saved.resize(static_cast<std::size_t>(index));
  return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  plat::DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  // The old colour is returned so that the caller can put it back; SetBkColor and SetBkMode work
  // the same way.
  COLORREF old = dc->state.text;
  dc->state.text = colour;
  return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  plat::DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  COLORREF old = dc->state.background;
  dc->state.background = colour;
  return old;
}

int SetBkMode(HDC hdc, int mode) {
  plat::DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  int old = dc->state.bk_mode;
  // The mode is part of the state SaveDC copies, as both colours are, so RestoreDC also undoes
  // this change.
  dc->state.bk_mode = mode;
  return old;
}
