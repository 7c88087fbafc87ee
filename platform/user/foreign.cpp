// Other programs' windows as this program sees them: WindowFromPoint over
// another program answers a handle that stands for its window, with the
// window's parents up to its top level and WS_EX_ACCEPTFILES where it takes
// dropped files, so that a drag can ask about the window under the pointer.
// These windows are in no window list: nothing paints, shows or walks them.
#include <algorithm>

#include "display/display.h"
#include "user/user.h"

namespace plat {

HWND ForeignWindowAt(POINT screen) {
  if (!HasDisplay()) return nullptr;
  const std::vector<ForeignWindow> chain = TheDisplay().ForeignWindowsAt(screen);
  TrackDrag(chain, screen);
  User& user = TheUser();
  static const auto cls = [] {
    auto c = std::make_shared<WindowClass>();
    c->name = "#Foreign";
    c->proc = DefWindowProc;
    return c;
  }();
  HWND parent;
  POINT origin{0, 0};
  // From the top level down, each rectangle in its parent's coordinates.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    HWND& h = user.foreign[it->id];
    Window* w = user.Find(h);
    if (!w || w->foreign != it->id) {
      auto made = std::make_unique<Window>();
      made->cls = cls;
      made->proc = cls->proc;
      made->foreign = it->id;
      h = HWND(user.handles().Add(HandleKind::Window, std::move(made)));
      w = user.Find(h);
      if (!w) return nullptr;
      w->hwnd = h;
    }
    w->style = WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP);
    // A top level takes files when any window of it does (a toolkit may mark
    // only an inner window); its windows each say for themselves.
    const bool any = std::any_of(chain.begin(), chain.end(), [](const ForeignWindow& f) { return f.accepts_files; });
    w->ex_style = (parent ? it->accepts_files : any) ? WS_EX_ACCEPTFILES : 0;
    w->parent = parent;
    w->visible = true;
    w->rect = {it->rect.left - origin.x, it->rect.top - origin.y, it->rect.right - origin.x,
               it->rect.bottom - origin.y};
    origin = {it->rect.left, it->rect.top};
    parent = h;
  }
  return parent;
}

}  // namespace plat
