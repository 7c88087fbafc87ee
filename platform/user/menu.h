// Menus behind their handles: items with their texts, commands and states,
// built from the resource templates; the menu bar's layout and drawing in a
// window's non-client area.
#pragma once

#include <string>
#include <vector>

#include "core/handles.h"
#include "user/user.h"

namespace plat {

struct MenuItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED
  WORD id = 0;
  std::string text;
  HMENU popup;
};

class Menu final : public HandleObject {
 public:
  std::vector<MenuItem> items;
};

Menu* FindMenu(HMENU menu);
HMENU LoadClassMenu(const WindowClass& cls);
// Draws the bar's titles into `bar` (window coordinates) of a top level's surface.
void PaintMenuBar(Window* w, const RECT& bar);
// The bar titles' rectangles, in window coordinates.
std::vector<RECT> MenuBarItemRects(Window* w, const RECT& bar);
// The bar item under a screen point, and the one whose mnemonic is `ch`; -1 for none.
int MenuBarItemAt(Window* w, POINT screen);
int MenuBarMnemonic(Window* w, int ch);

}  // namespace plat
