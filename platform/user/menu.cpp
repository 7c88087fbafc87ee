// Menus: see menu.h.
#include "user/menu.h"

#include "core/platform.h"
#include "gdi/gdi.h"
#include "kernel/resource.h"

namespace plat {
namespace {

// Builds one level of a template from `pos`, which ends past the level's last item.
HMENU Build(const rcdata::Menu& m, std::size_t& pos) {
  auto menu = std::make_unique<Menu>();
  while (pos < m.count) {
    const rcdata::MenuItem& t = m.items[pos++];
    MenuItem item;
    item.id = t.id;
    item.text = t.text ? t.text : "";
    if (t.flags & rcdata::kMenuSeparator) item.flags |= MF_SEPARATOR;
    if (t.flags & rcdata::kMenuChecked) item.flags |= MF_CHECKED;
    if (t.flags & rcdata::kMenuGrayed) item.flags |= MF_GRAYED;
    if (t.flags & rcdata::kMenuPopup) {
      item.flags |= MF_POPUP;
      item.popup = Build(m, pos);
    }
    menu->items.push_back(std::move(item));
    if (t.flags & rcdata::kMenuEnd) break;
  }
  return HMENU(Platform::Get().handles().Add(HandleKind::Menu, std::move(menu)));
}

// The item an operation by command or by position names, searching popups too.
MenuItem* Item(HMENU menu, UINT item, UINT flags) {
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& i : m->items) {
    if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) return &i;
    if (i.flags & MF_POPUP) {
      if (MenuItem* found = Item(i.popup, item, flags)) return found;
    }
  }
  return nullptr;
}

}  // namespace

Menu* FindMenu(HMENU menu) { return Platform::Get().handles().FindAs<Menu>(menu.value, HandleKind::Menu); }

HMENU LoadClassMenu(const WindowClass& cls) {
  if (!cls.menu_name.empty()) return LoadMenu(cls.instance, cls.menu_name.c_str());
  if (cls.menu_id) return LoadMenu(cls.instance, MAKEINTRESOURCE(cls.menu_id));
  return nullptr;
}

std::vector<RECT> MenuBarItemRects(Window* w, const RECT& bar) {
  std::vector<RECT> rects;
  Menu* m = FindMenu(w->menu);
  if (!m) return rects;
  Gdi& gdi = TheGdi();
  const FontSet& font = gdi.FontOf(HFONT(gdi.Stock(SYSTEM_FONT).value));
  int x = bar.left + 1;
  for (const MenuItem& item : m->items) {
    std::string shown;
    for (char c : item.text) {
      if (c != '&') shown += c;
    }
    const int width = TextWidth(gdi.fonts(), font, shown) + 2 * font.half_width;
    rects.push_back({x, bar.top, x + width, bar.bottom - 1});
    x += width;
  }
  return rects;
}

void PaintMenuBar(Window* w, const RECT& bar) {
  Menu* m = FindMenu(w->menu);
  if (!m || !w->surface) return;
  const HDC hdc = GetWindowDC(w->hwnd);
  SetBkMode(hdc, TRANSPARENT);
  const auto rects = MenuBarItemRects(w, bar);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const MenuItem& item = m->items[i];
    SetTextColor(hdc, GetSysColor(item.flags & MF_GRAYED ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    RECT r = rects[i];
    DrawText(hdc, item.text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  ReleaseDC(w->hwnd, hdc);
}

}  // namespace plat

HMENU LoadMenu(HINSTANCE, LPCSTR name) {
  const rcdata::Menu* m = plat::FindMenu(name);
  if (!m) return nullptr;
  std::size_t pos = 0;
  return plat::Build(*m, pos);
}

BOOL DestroyMenu(HMENU menu) {
  plat::Menu* m = plat::FindMenu(menu);
  if (!m) return FALSE;
  for (const plat::MenuItem& i : m->items) {
    if (i.flags & MF_POPUP) DestroyMenu(i.popup);
  }
  plat::Platform::Get().handles().Remove(menu.value, plat::HandleKind::Menu);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  return w && !w->child() ? w->menu : HMENU();
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  if (!w || w->child()) return FALSE;
  w->menu = menu;
  w->nc_dirty = true;
  return TRUE;
}

void DrawMenuBar(HWND hwnd) {
  if (plat::Window* w = plat::TheUser().Find(hwnd)) w->nc_dirty = true;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  plat::MenuItem* i = plat::Item(menu, item, flags);
  if (!i) return static_cast<UINT>(-1);
  const UINT old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  plat::MenuItem* i = plat::Item(menu, item, flags);
  if (!i) return static_cast<UINT>(-1);
  const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  plat::MenuItem* i = plat::Item(menu, item, flags);
  return i ? i->flags : static_cast<UINT>(-1);
}
