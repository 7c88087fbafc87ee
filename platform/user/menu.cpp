// Menus: see menu.h.
#include "user/menu.h"

#include <algorithm>

#include "display/display.h"
#include "gdi/gdi.h"
#include "kernel/resource.h"
#include "user/controls/controls.h"

namespace plat {
namespace {

// Builds one level of a template from `pos`, which ends past the level's last item.
HMENU Build(const rcdata::Menu& m, std::size_t& pos) {
  // The template is a flat list in which a popup's items follow it directly, and `pos` is shared
  // by all levels. For File (popup), Open, Exit (end), Help (end), the outer call takes File, the
  // inner one takes Open and Exit and leaves `pos` at 3, and the outer one goes on with Help.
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
    // Tested after the popup's own items are built, so a popup that is the last of its level still
    // gets them.
    if (t.flags & rcdata::kMenuEnd) break;
  }
  return HMENU(TheHandles().Add(HandleKind::Menu, std::move(menu)));
}

// The item an operation by command or by position names, searching popups too.
MenuItem* Item(HMENU menu, UINT item, UINT flags) {
  // By position only this menu is looked at; by command the search goes down into each popup
  // before the next item. The pointer leads into the menu's item vector, so it holds only as long
  // as that vector is unchanged.
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& i : m->items) {
    // Popups and separators are passed over by id, so a separator with id 0 is not taken for a
    // command 0.
    if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) return &i;
    if (i.flags & MF_POPUP) {
      if (MenuItem* found = Item(i.popup, item, flags)) return found;
    }
  }
  return nullptr;
}

}  // namespace

Menu* FindMenu(HMENU menu) { return TheHandles().FindAs<Menu>(menu.value, HandleKind::Menu); }

// A menu name goes before a numeric id when the class has both.
HMENU LoadClassMenu(const WindowClass& cls) {
  if (!cls.menu_name.empty()) return LoadMenu(cls.instance, cls.menu_name.c_str());
  if (cls.menu_id) return LoadMenu(cls.instance, MAKEINTRESOURCE(cls.menu_id));
  return nullptr;
}

// One rectangle for each item, in the same order, in the coordinates of `bar`; painting, hit
// testing and tracking all rely on the shared index. Without a menu the list is empty.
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
    // Half a character of room on each side: with a half width of 8, a text of 32 pixels makes an
    // item 48 wide, and the next one starts where it ends.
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

// Each call builds a new menu with new handles, popups included, so two windows loading the same
// name do not share check marks. DestroyMenu takes such a menu down again.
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
    // Popups go first, while the item list that holds their handles still exists.
    if (i.flags & MF_POPUP) DestroyMenu(i.popup);
  }
  plat::TheHandles().Remove(menu.value, plat::HandleKind::Menu);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  plat::Window* w = plat::TheUser().Find(hwnd);
  return w && !w->child() ? w->menu : HMENU();
}

// The menu that was there is neither destroyed nor returned; a caller that wants to free it must
// fetch it with GetMenu beforehand. The bar is only marked for redrawing here.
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
  // Only the check bit is replaced. A checked and grayed item given flags without MF_CHECKED stays
  // grayed, and the answer is MF_CHECKED, its former state.
  i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  plat::MenuItem* i = plat::Item(menu, item, flags);
  if (!i) return static_cast<UINT>(-1);
  const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so flags with neither of them enable the item fully. Nothing
  // is redrawn: a change to an item on the bar needs DrawMenuBar to show.
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  plat::MenuItem* i = plat::Item(menu, item, flags);
  return i ? i->flags : static_cast<UINT>(-1);
}

// Menu tracking: the bar and its popups, by mouse and keyboard, in a loop of
// its own over the display's input, as the platform's menus were modal. A
// choice is posted to the window as WM_COMMAND with the item's id.
namespace plat {
namespace {

// Kept free on both sides of a popup's text; the check mark is drawn in the left one.
constexpr int kCheckWidth = 16;

// Hangs on the popup's window as its control state, where both the tracker and MenuPopupProc find
// it. It keeps the menu's handle, not a pointer, so the menu is looked up anew at each use. A
// `hot` of -1 means no item is highlighted.
class PopupState final : public ControlState {
 public:
  HMENU menu;
  int hot = -1;
};

const FontSet& MenuFont() { return TheGdi().FontOf(HFONT(TheGdi().Stock(SYSTEM_FONT).value)); }

int ItemHeight(const MenuItem& item) { return (item.flags & MF_SEPARATOR) ? 8 : MenuFont().height + 2; }

std::string Shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops an ampersand unless another one or the end of the text follows: "&File" gives "File",
    // and "A&&B" gives "A&B", as the first of the pair is kept and the second dropped.
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    out += text[i];
  }
  return out;
}

// Relative to the popup's corner, one pixel in for the frame. With a font 16 high, two items and a
// separator lie at 1 to 19, 19 to 37 and 37 to 45. `index` must be a valid item.
RECT ItemRect(Menu* m, int index, int width) {
  int y = 1;
  for (int i = 0; i < index; ++i) y += ItemHeight(m->items[static_cast<std::size_t>(i)]);
  return {1, y, width - 1, y + ItemHeight(m->items[static_cast<std::size_t>(index)])};
}

POINT PopupSize(Menu* m) {
  int width = 0, height = 2;
  for (const MenuItem& item : m->items) {
    std::string text = Shown(item.text);
    for (auto& c : text) {
      if (c == '\t') c = ' ';
    }
    width = std::max(width, TextWidth(TheGdi().fonts(), MenuFont(), text));
    height += ItemHeight(item);
  }
  // Room for the two side columns and the frame: a widest text of 100 pixels gives 134. The height
  // starts at 2 for the frame's top and bottom lines.
  return {width + 2 * kCheckWidth + 2, height};
}

int Mnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&' && text[i + 1] != '&') {
      const auto c = static_cast<unsigned char>(text[i + 1]);
      // Folded to upper case, as the callers fold the typed character before they compare; "&Open"
      // and "&open" both answer to O.
      return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    }
  }
  return -1;
}

bool Choosable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// The state of one tracking run, fed by TrackMenu's loop with keys and mouse events until `done`.
// At most one popup is open at a time, and it belongs to `bar_item`. `top` and `bar` are borrowed,
// so both must outlive the run.
struct Tracker {
  Window* top = nullptr;
  Menu* bar = nullptr;
  int bar_item = -1;
  HWND popup;
  int result = 0;  // the command chosen, 0 for none
  bool done = false;

  std::vector<RECT> BarRects() const { return MenuBarItemRects(top, MenuBarArea(top)); }

  void HighlightBar(int item) {
    // Inverting a rectangle twice restores it, so the item already highlighted must not be
    // inverted again. `bar_item` records which one is inverted now, and an item of -1 just clears
    // the old one.
    if (item == bar_item) return;
    const auto rects = BarRects();
    const HDC hdc = GetWindowDC(top->hwnd);
    if (bar_item >= 0 && bar_item < static_cast<int>(rects.size()))
      InvertRect(hdc, &rects[static_cast<std::size_t>(bar_item)]);
    if (item >= 0 && item < static_cast<int>(rects.size())) InvertRect(hdc, &rects[static_cast<std::size_t>(item)]);
    ReleaseDC(top->hwnd, hdc);
    bar_item = item;
  }

  Menu* PopupMenu() const {
    Window* p = TheUser().Find(popup);
    auto* st = p ? dynamic_cast<PopupState*>(p->control.get()) : nullptr;
    return st ? FindMenu(st->menu) : nullptr;
  }
  PopupState* Popup() const {
    Window* p = TheUser().Find(popup);
    return p ? dynamic_cast<PopupState*>(p->control.get()) : nullptr;
  }

  void ClosePopup() {
    // Only the window goes; the submenu it showed still belongs to the bar's menu.
    if (popup) DestroyWindow(popup);
    popup = nullptr;
  }

  void OpenPopup() {
    ClosePopup();
    if (bar_item < 0 || !(bar->items[static_cast<std::size_t>(bar_item)].flags & MF_POPUP)) return;
    const HMENU sub = bar->items[static_cast<std::size_t>(bar_item)].popup;
    Menu* m = FindMenu(sub);
    if (!m) return;
    // Sent before the popup is measured, so that the program can still change its texts, check
    // marks and grayed items.
    SendMessage(top->hwnd, WM_INITMENUPOPUP, sub.value, MAKELONG(static_cast<WORD>(bar_item), 0));
    const RECT r = BarRects()[static_cast<std::size_t>(bar_item)];
    const POINT size = PopupSize(m);
    // The bar's rectangles count from the window's corner, hence the shift to the screen: for a
    // window at 100,50 and an item with left 1 and bottom 45, the popup opens at 101,96.
    popup = CreateWindowEx(0, "#32768", "", WS_POPUP, top->rect.left + r.left, top->rect.top + r.bottom + 1, size.x,
                           size.y, top->hwnd, nullptr, HINSTANCE(), nullptr);
    // The state is attached before the window is shown, as MenuPopupProc paints the items only
    // when it finds one.
    if (Window* p = TheUser().Find(popup)) {
      auto state = std::make_unique<PopupState>();
      state->menu = sub;
      p->control = std::move(state);
    }
    // Shown without being activated, so the window that owns the menu stays the active one.
    ShowWindow(popup, SW_SHOWNA);
    UpdateWindow(popup);
  }

  void SetHot(int hot) {
    PopupState* st = Popup();
    // Mouse moves within one item end here, without a repaint.
    if (!st || st->hot == hot) return;
    st->hot = hot;
    InvalidateRect(popup, nullptr, FALSE);
    // Painted at once: the tracking loop reads raw input and dispatches no queued messages, so a
    // paint left for later would wait until the menu ends.
    UpdateWindow(popup);
  }

  void MoveHot(int step) {
    Menu* m = PopupMenu();
    PopupState* st = Popup();
    if (!m || !st || m->items.empty()) return;
    const int n = static_cast<int>(m->items.size());
    int i = st->hot;
    for (int k = 0; k < n; ++k) {
      // Wraps at both ends. With 5 items and none hot, a step of 1 gives (-1 + 1 + 5) % 5 = 0, the
      // first, and a step of -1 gives (0 - 1 + 5) % 5 = 4, the last. Separators are stepped over,
      // grayed items are not; the loop's limit of `n` ends it in a menu of separators only.
      i = ((i < 0 && step < 0 ? 0 : i) + step + n) % n;
      if (!(m->items[static_cast<std::size_t>(i)].flags & MF_SEPARATOR)) break;
    }
    SetHot(i);
  }

  void Choose(const MenuItem& item) {
    // A grayed item or a separator is ignored, and the menu stays open.
    if (!Choosable(item)) return;
    result = item.id;
    done = true;
  }

  int PopupItemAt(POINT screen) const {
    Window* p = TheUser().Find(popup);
    Menu* m = PopupMenu();
    if (!p || !m || !Contains(p->rect, screen.x, screen.y)) return -2;  // -2: outside the popup
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
      if (Contains(Offset(ItemRect(m, i, p->width()), p->rect.left, p->rect.top), screen.x, screen.y)) return i;
    }
    // Inside the popup but on no item, as on its frame.
    return -1;
  }

  void Key(const InputEvent& e) {
    const int n = static_cast<int>(bar->items.size());
    switch (e.vk) {
      case VK_LEFT:
      case VK_RIGHT: {
        const bool was_open = popup != nullptr;
        // Adding n - 1 steps left without going negative: among 4 items, left from 0 gives 3 and
        // right from 3 gives 0.
        HighlightBar(((bar_item < 0 ? 0 : bar_item) + (e.vk == VK_LEFT ? n - 1 : 1)) % n);
        // The next popup opens only if one was open; otherwise just the highlight moves along the
        // bar.
        if (was_open) OpenPopup();
        return;
      }
      case VK_DOWN:
      case VK_UP:
        // A popup just opened has no hot item, so Down lands on its first item and Up on its last.
        if (!popup) OpenPopup();
        MoveHot(e.vk == VK_DOWN ? 1 : -1);
        return;
      case VK_RETURN:
        if (!popup) {
          OpenPopup();
          MoveHot(1);
        } else if (PopupState* st = Popup(); st && st->hot >= 0) {
          Choose(PopupMenu()->items[static_cast<std::size_t>(st->hot)]);
        }
        return;
      case VK_ESCAPE:
        // With a popup open, Escape goes back to the bar; a second one ends the menu.
        if (popup) ClosePopup();
        else done = true;
        return;
      case VK_MENU:
      case VK_F10: done = true; return;
    }
    if (e.text.size() != 1) return;
    int ch = static_cast<unsigned char>(e.text[0]);
    if (ch >= 'a' && ch <= 'z') ch -= 0x20;
    // While a popup is open a letter is looked for there only, and one that matches nothing does
    // not fall through to the bar.
    if (Menu* m = PopupMenu()) {
      for (const MenuItem& item : m->items) {
        if (Mnemonic(item.text) == ch) return Choose(item);
      }
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (Mnemonic(bar->items[static_cast<std::size_t>(i)].text) == ch) {
        HighlightBar(i);
        OpenPopup();
        MoveHot(1);
        return;
      }
    }
  }

  void Mouse(const InputEvent& e) {
    const int on_bar = MenuBarItemAt(top, e.pos);
    const int on_popup = PopupItemAt(e.pos);
    // Moving or pressing on another bar item switches to it; a release never does.
    if (on_bar >= 0 && on_bar != bar_item && (e.kind != InputEvent::Kind::ButtonUp)) {
      HighlightBar(on_bar);
      OpenPopup();
      return;
    }
    if (on_popup >= -1) {
      // On the frame this is -1, which clears the highlight. Outside the popup this branch is not
      // reached, so the last hot item stays.
      SetHot(on_popup);
      // The release chooses, not the press, so one can press on the bar, drag into the popup and
      // let go on an item.
      if (e.kind == InputEvent::Kind::ButtonUp && on_popup >= 0)
        Choose(PopupMenu()->items[static_cast<std::size_t>(on_popup)]);
      return;
    }
    // A press anywhere else ends the menu.
    if (e.kind == InputEvent::Kind::ButtonDown && on_bar < 0) done = true;
  }
};

}  // namespace

int MenuBarItemAt(Window* w, POINT screen) {
  const auto rects = MenuBarItemRects(w, MenuBarArea(w));
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // The rectangles count from the window's corner, the point from the screen's, so each is
    // shifted before the test.
    if (Contains(Offset(rects[i], w->rect.left, w->rect.top), screen.x, screen.y)) return static_cast<int>(i);
  }
  return -1;
}

int MenuBarMnemonic(Window* w, int ch) {
  Menu* m = FindMenu(w->menu);
  if (!m) return -1;
  if (ch >= 'a' && ch <= 'z') ch -= 0x20;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    if (Mnemonic(m->items[i].text) == ch) return static_cast<int>(i);
  }
  return -1;
}

void TrackMenu(Window* top, int bar_item, bool open_popup) {
  Menu* bar = FindMenu(top->menu);
  if (!bar || bar->items.empty()) return;
  // Kept apart from `top`: the messages sent from here may destroy the window, and then only the
  // handle can still be asked about.
  const HWND hwnd = top->hwnd;
  SendMessage(hwnd, WM_INITMENU, top->menu.value, 0);
  if (!IsWindow(hwnd)) return;
  Tracker t;
  t.top = top;
  t.bar = bar;
  // A negative `bar_item` starts at the first item.
  t.HighlightBar(std::max(bar_item, 0));
  if (open_popup) t.OpenPopup();
  while (!t.done && IsWindow(hwnd)) {
    // Taken from the display directly, so the program's own message loop stands still until the
    // menu ends. Key releases are ignored, so letting go of the Alt key that opened the menu does
    // not close it.
    const InputEvent e = NextRawInput();
    switch (e.kind) {
      case InputEvent::Kind::KeyDown: t.Key(e); break;
      case InputEvent::Kind::MouseMove:
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp: t.Mouse(e); break;
      default: break;
    }
  }
  t.ClosePopup();
  if (!IsWindow(hwnd)) return;
  t.HighlightBar(-1);
  // Has the bar drawn afresh, after the inverting done straight onto it.
  top->nc_dirty = true;
  // Posted, not sent, so the command is handled after the tracking is over. Since 0 stands for no
  // choice, an item with id 0 posts nothing.
  if (t.result) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(t.result), 0);
}

LRESULT MenuPopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  auto* st = w ? dynamic_cast<PopupState*>(w->control.get()) : nullptr;
  // Until its state is attached the window is painted by DefWindowProc.
  if (message == WM_PAINT && st) {
    Menu* m = FindMenu(st->menu);
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetWindowRect(hwnd, &r);
    const RECT all{0, 0, r.right - r.left, r.bottom - r.top};
    FillRect(hdc, &all, HBRUSH(GetStockObject(WHITE_BRUSH).value));
    FrameRect(hdc, &all, HBRUSH(GetStockObject(BLACK_BRUSH).value));
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(hdc, TRANSPARENT);
    // If the menu is gone, only the empty frame is drawn.
    for (int i = 0; m && i < static_cast<int>(m->items.size()); ++i) {
      const MenuItem& item = m->items[static_cast<std::size_t>(i)];
      const RECT ir = ItemRect(m, i, all.right);
      if (item.flags & MF_SEPARATOR) {
        // One pixel high in the middle of the item: a separator from 37 to 45 gets its line at 41.
        const RECT line{ir.left, (ir.top + ir.bottom) / 2, ir.right, (ir.top + ir.bottom) / 2 + 1};
        FillRect(hdc, &line, HBRUSH(GetStockObject(BLACK_BRUSH).value));
        continue;
      }
      const bool hot = i == st->hot;
      if (hot) FillRect(hdc, &ir, highlight);
      // Gray goes before the highlight colour, so a grayed item still looks grayed when it is hot.
      SetTextColor(hdc, GetSysColor((item.flags & MF_GRAYED) ? COLOR_GRAYTEXT
                                    : hot                    ? COLOR_HIGHLIGHTTEXT
                                                             : COLOR_MENUTEXT));
      if (item.flags & MF_CHECKED) {
        // A check mark: a short stroke down and a long one up.
        const COLORREF ink = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        HBRUSH b = CreateSolidBrush(ink);
        // With the item's left edge at 1, the strokes cover columns 4 to 6 and 7 to 12, clear of
        // the text, which starts at 17.
        const int x = ir.left + 3, y = ir.top + (ir.bottom - ir.top) / 2;
        for (int k = 0; k < 3; ++k) {
          const RECT a{x + k, y - 1 + k, x + k + 1, y + 1 + k};
          FillRect(hdc, &a, b);
        }
        for (int k = 0; k < 6; ++k) {
          const RECT a{x + 3 + k, y + 1 - k, x + 4 + k, y + 3 - k};
          FillRect(hdc, &a, b);
        }
        DeleteObject(b);
      }
      RECT text{ir.left + kCheckWidth, ir.top, ir.right - kCheckWidth, ir.bottom};
      DrawText(hdc, item.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS);
    }
    DeleteObject(highlight);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_NCHITTEST) return HTCLIENT;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace plat
