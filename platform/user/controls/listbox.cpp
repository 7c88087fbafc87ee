// LISTBOX: sorted or not, single, multiple or extended selection (extended
// wins when both are asked for), tab stops, the keyboard handed to the
// parent first (WM_VKEYTOITEM), notifications, a vertical scroll bar, and
// painting of the visible lines only. A list box never shows part of a line:
// it cuts itself down to whole lines whenever it is sized or its font changes. The items live in ListItems, so that
// a million of them stay fast.
#include <algorithm>
#include <cstring>
#include <new>

#include "text/sjis.h"
#include "win16/dos.h"
#include "user/controls/controls.h"
#include "user/controls/listitems.h"
#include "user/inspect.h"

namespace plat {
namespace {

constexpr std::size_t kMaxText = 255;  // what the program's 256-byte buffers take

class ListState final : public ControlBase {
 public:
  ListItems items;
  long top = 0, caret = 0, anchor = 0, current = -1;  // current: the selection of a single-selection list
  // The caret was put on an item (by the user, or by a selection): from then
  // on it stays with that item as others are added before it. Until then a
  // list being filled keeps it on its first line.
  bool caret_placed = false;
  std::vector<int> tabs;  // dialog units; empty: every 32
  bool focus = false, tracking = false;
  int item_height = 0;  // the font's line height, measured when the font is set (0: not yet)
};

bool Multi(const Window* w) { return w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool Extended(const Window* w) { return w->style & LBS_EXTENDEDSEL; }
long Count(ListState& s) { return static_cast<long>(s.items.size()); }

// Measured once a font: a list being filled asks for it at every line.
int ItemHeight(Window* w, ListState& s) {
  if (s.item_height == 0) s.item_height = std::max(1, LineHeight(w->hwnd));
  return s.item_height;
}

int PageLines(Window* w, ListState& s) {
  RECT r;
  GetClientRect(w->hwnd, &r);
  return std::max(1, r.bottom / ItemHeight(w, s));
}

void UpdateScrollBar(Window* w, ListState& s) {
  // While redrawing is off nothing shows the bar: it follows the items when
  // redrawing comes back on (WM_SETREDRAW), not at every item added.
  if (!(w->style & WS_VSCROLL) || !w->redraw) return;
  const long max = std::max<long>(0, Count(s) - PageLines(w, s));
  SetScrollRange(w->hwnd, SB_VERT, 0, static_cast<int>(max), TRUE);
  SetScrollPos(w->hwnd, SB_VERT, static_cast<int>(s.top), TRUE);
}

void Refresh(Window* w, ListState& s) {
  UpdateScrollBar(w, s);
  InvalidateRect(w->hwnd, nullptr, TRUE);
}

void SetTop(Window* w, ListState& s, long top) {
  top = std::clamp<long>(top, 0, std::max<long>(0, Count(s) - PageLines(w, s)));
  if (top == s.top) return;
  s.top = top;
  Refresh(w, s);
}

void ShowItem(Window* w, ListState& s, long index) {
  if (index < s.top) SetTop(w, s, index);
  else if (index >= s.top + PageLines(w, s)) SetTop(w, s, index - PageLines(w, s) + 1);
}

// The list's own height cut down to whole lines (never below one); the move
// sizes it again, and that size message finds nothing left to cut.
void FitToWholeLines(Window* w, ListState& s) {
  RECT client;
  GetClientRect(w->hwnd, &client);
  const int line = ItemHeight(w, s), over = client.bottom % line;
  if (over == 0 || client.bottom < line) return;
  MoveWindow(w->hwnd, w->rect.left, w->rect.top, w->width(), w->height() - over, TRUE);
}

std::vector<int> TabPixels(Window* w, ListState& s) {
  const int unit = TheGdi().FontOf(FontOf(w->hwnd)).half_width;  // a dialog unit is a quarter of it
  std::vector<int> px;
  if (s.tabs.empty()) px.push_back(32 * unit / 4);
  for (int t : s.tabs) px.push_back(t * unit / 4);
  return px;
}

void Paint(Window* w, ListState& s, HDC hdc) {
  RECT r;
  GetClientRect(w->hwnd, &r);
  UseFont(hdc, w->hwnd);
  const int h = ItemHeight(w, s);
  const std::vector<int> tabs = TabPixels(w, s);
  HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH).value);
  HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  int y = 0;
  for (long i = s.top; i < Count(s) && y < r.bottom; ++i, y += h) {
    const bool selected = Multi(w) ? s.items.Selected(static_cast<std::size_t>(i)) : i == s.current;
    const RECT line{0, y, r.right, y + h};
    FillRect(hdc, &line, selected ? highlight : white);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string_view text = s.items.Text(static_cast<std::size_t>(i));
    if (w->style & LBS_USETABSTOPS) {
      TabbedTextOut(hdc, 2, y, text.data(), static_cast<int>(text.size()), static_cast<int>(tabs.size()), tabs.data(),
                    2);
    } else {
      TextOut(hdc, 2, y, text.data(), static_cast<int>(text.size()));
    }
    const long focus_item = Multi(w) ? s.caret : (s.current >= 0 ? s.current : s.caret);
    if (s.focus && i == focus_item) DrawFocusRect(hdc, &line);
  }
  if (y < r.bottom) {
    const RECT rest{0, y, r.right, r.bottom};
    FillRect(hdc, &rest, white);
  }
  DeleteObject(highlight);
}

void Notify(Window* w, WORD code) {
  if (w->style & LBS_NOTIFY) NotifyParent(w->hwnd, code);
}

// Selects the range between anchor and `to` and nothing else, keeping what
// was selected when `keep` (Ctrl held).
void SelectRange(ListState& s, long to, bool keep) {
  if (!keep) s.items.SelectAll(false);
  const long lo = std::min(s.anchor, to), hi = std::max(s.anchor, to);
  for (long i = lo; i <= hi && i < Count(s); ++i) s.items.Select(static_cast<std::size_t>(i), true);
}

// A user's choice of item `i`, by mouse or keyboard.
void Choose(Window* w, ListState& s, long i, bool shift, bool ctrl, bool toggle) {
  if (i < 0 || i >= Count(s)) return;
  s.caret_placed = true;
  if (!Multi(w)) {
    s.current = s.caret = i;
  } else if (!Extended(w)) {
    s.caret = i;
    if (toggle) s.items.Select(static_cast<std::size_t>(i), !s.items.Selected(static_cast<std::size_t>(i)));
  } else {
    s.caret = i;
    if (shift) {
      SelectRange(s, i, ctrl);
    } else if (ctrl) {
      if (toggle) s.items.Select(static_cast<std::size_t>(i), !s.items.Selected(static_cast<std::size_t>(i)));
      s.anchor = i;
    } else {
      s.items.SelectAll(false);
      s.items.Select(static_cast<std::size_t>(i), true);
      s.anchor = i;
    }
  }
  ShowItem(w, s, i);
  InvalidateRect(w->hwnd, nullptr, TRUE);
  Notify(w, LBN_SELCHANGE);
}

long ItemAt(Window* w, ListState& s, LPARAM lParam) {
  const int y = UnpackPoint(lParam).y;
  return s.top + (y < 0 ? -1 : y / ItemHeight(w, s));
}

void Removed(Window* w, ListState& s, long index) {
  auto shift = [&](long& v) {
    if (v > index) --v;
  };
  shift(s.caret);
  shift(s.anchor);
  if (s.current == index) s.current = -1;
  else shift(s.current);
  s.caret = std::clamp<long>(s.caret, 0, std::max<long>(0, Count(s) - 1));
  SetTop(w, s, s.top);
  Refresh(w, s);
}

LRESULT AddItem(Window* w, ListState& s, long index, LPCSTR text) {
  std::string_view t = text ? text : "";
  t = t.substr(0, sjis::FitPrefix(t, kMaxText));
  try {
    s.items.Insert(static_cast<std::size_t>(index), t);
  } catch (const std::bad_alloc&) {
    return LB_ERRSPACE;
  }
  auto shift = [&](long& v) {
    if (v >= index) ++v;
  };
  if (Count(s) > 1) {
    if (s.caret_placed) {
      shift(s.caret);
      shift(s.anchor);
    }
    if (s.current >= 0) shift(s.current);
  }
  // An item put below the last line that shows moves none of them (a list
  // being filled puts most there): only the scroll bar changes.
  UpdateScrollBar(w, s);
  if (index < s.top + PageLines(w, s)) InvalidateRect(w->hwnd, nullptr, TRUE);
  return index;
}

// LB_DIR: the files of a DOS file specification as NAME, its directories as
// [NAME] (the parent as [..], not at a root), the drives as [-x-].
LRESULT AddDirectory(Window* w, ListState& s, UINT attributes, LPCSTR spec) {
  LRESULT last = LB_ERR;
  auto add = [&](const std::string& text) {
    last = AddItem(w, s, (w->style & LBS_SORT) ? static_cast<long>(s.items.UpperBound(text)) : Count(s), text.c_str());
  };
  find_t f;
  const unsigned asked = (attributes & (DDL_HIDDEN | DDL_SYSTEM | DDL_DIRECTORY)) | _A_SUBDIR;
  for (unsigned r = spec ? _dos_findfirst(spec, asked, &f) : 1; r == 0; r = _dos_findnext(&f)) {
    const std::string name = f.name;
    if (f.attrib & _A_SUBDIR) {
      if (name != "." && (attributes & DDL_DIRECTORY)) add("[" + name + "]");
    } else if (!(attributes & DDL_EXCLUSIVE)) {
      add(name);
    }
  }
  if (attributes & DDL_DRIVES) {
    for (int d = 0; d < 26; ++d) {
      if (GetDriveType(d) > DRIVE_NO_ROOT_DIR) add(std::string("[-") + static_cast<char>('a' + d) + "-]");
    }
  }
  return last;
}

void Inspect(const Window& w, std::string& json) {
  auto* s = dynamic_cast<ListState*>(w.control.get());
  if (!s) return;
  const std::size_t shown = std::min<std::size_t>(s->items.size(), 10000);
  json += "\"count\":" + std::to_string(s->items.size()) + ",\"items\":[";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) json += ",";
    json += JsonString(std::string(s->items.Text(i)));
  }
  json += "],\"selected\":[";
  std::vector<std::size_t> sel;
  if (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) sel = s->items.SelectedIndices(10000);
  else if (s->current >= 0) sel.push_back(static_cast<std::size_t>(s->current));
  for (std::size_t i = 0; i < sel.size(); ++i) json += (i ? "," : "") + std::to_string(sel[i]);
  json += "],\"caret\":" + std::to_string(s->caret) + ",\"top\":" + std::to_string(s->top) + ",";
}

// A press or a double click: the item chosen, a drag of the selection begun.
LRESULT OnButtonDown(Window* w, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = w->hwnd;
  SetFocus(hwnd);
  const long i = ItemAt(w, s, lParam);
  const bool shift = wParam & MK_SHIFT, ctrl = wParam & MK_CONTROL;
  if (message == WM_LBUTTONDOWN || !Multi(w) || Extended(w)) Choose(w, s, i, shift, ctrl, true);
  if (message == WM_LBUTTONDBLCLK) {
    Notify(w, LBN_DBLCLK);
    return 0;
  }
  SetCapture(hwnd);
  s.tracking = true;
  return 0;
}

// A key: first to the parent (WM_VKEYTOITEM), then the caret or the
// selection moved by it.
LRESULT OnKeyDown(Window* w, ListState& s, WPARAM wParam) {
  const HWND hwnd = w->hwnd;
  const long count = Count(s);
  long caret = s.caret;
  if (w->style & LBS_WANTKEYBOARDINPUT) {
    const LRESULT r = SendMessage(w->parent, WM_VKEYTOITEM, wParam, MAKELONG(hwnd.value, static_cast<WORD>(s.caret)));
    if (!IsWindow(hwnd) || r == -2) return 0;
    if (r >= 0) caret = static_cast<long>(r);
  }
  if (count == 0) return 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const long from = Multi(w) ? caret : (s.current >= 0 ? s.current : caret);
  long to = from;
  switch (wParam) {
    case VK_UP: to = from - 1; break;
    case VK_DOWN: to = from + 1; break;
    case VK_PRIOR: to = from - PageLines(w, s) + 1; break;
    case VK_NEXT: to = from + PageLines(w, s) - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_SPACE:
      if (Multi(w) && (!Extended(w) || ctrl)) Choose(w, s, from, false, true, true);
      return 0;
    default: return 0;
  }
  to = std::clamp<long>(to, 0, count - 1);
  if (Multi(w) && (!Extended(w) || ctrl)) {
    s.caret = to;  // the caret moves alone
    s.caret_placed = true;
    ShowItem(w, s, to);
    InvalidateRect(hwnd, nullptr, FALSE);
  } else {
    Choose(w, s, to, shift, false, false);
  }
  return 0;
}

// The scroll bar: the top line moved.
LRESULT OnScroll(Window* w, ListState& s, WPARAM wParam, LPARAM lParam) {
  long top = s.top;
  switch (wParam) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= PageLines(w, s); break;
    case SB_PAGEDOWN: top += PageLines(w, s); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The message holds the low 16 bits; the scroll bar's own drag
      // left the whole position, for lists past 32,767 lines.
      const WORD low = LOWORD(static_cast<DWORD>(lParam));
      top = (w->scroll_track & 0xFFFF) == low ? w->scroll_track : static_cast<std::int16_t>(low);
      break;
    }
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = Count(s); break;
  }
  SetTop(w, s, top);
  return 0;
}

// The text of an item, copied when there is somewhere to copy it; its length.
LRESULT GetText(ListState& s, UINT message, long index, LPARAM lParam) {
  if (index < 0 || index >= Count(s)) return LB_ERR;
  const std::string_view t = s.items.Text(static_cast<std::size_t>(index));
  if (message == LB_GETTEXT && lParam) {
    auto* out = reinterpret_cast<char*>(lParam);
    std::memcpy(out, t.data(), t.size());
    out[t.size()] = '\0';
  }
  return static_cast<LRESULT>(t.size());
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  auto& s = EnsureState<ListState>(w);
  const long count = Count(s);
  const long index = static_cast<std::int32_t>(wParam);
  if (LRESULT r; FontMessage(s, hwnd, message, wParam, lParam, r)) {
    if (message == WM_SETFONT) {  // the lines are as high as the font
      s.item_height = 0;
      UpdateScrollBar(w, s);
      FitToWholeLines(w, s);
    }
    return r;
  }
  switch (message) {
    case WM_CREATE:
      if (!TheUser().inspectors.count("LISTBOX")) RegisterInspector("LISTBOX", Inspect);
      UpdateScrollBar(w, s);
      return 0;
    case WM_PAINT: return PaintControl(hwnd, [&](HDC hdc) { Paint(w, s, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      SetTop(w, s, s.top);
      UpdateScrollBar(w, s);
      FitToWholeLines(w, s);
      return 0;
    case WM_SETREDRAW:
      DefWindowProc(hwnd, message, wParam, lParam);
      if (wParam) {
        // Back on: one repaint of everything that changed meanwhile.
        Refresh(w, s);
        w->nc_dirty = true;
      }
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focus = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(w, s, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (s.tracking && count > 0) {
        const long i = std::clamp<long>(ItemAt(w, s, lParam), 0, count - 1);
        if (!Multi(w) && i != s.current) Choose(w, s, i, false, false, false);
        if (Extended(w) && i != s.caret) Choose(w, s, i, true, wParam & MK_CONTROL, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN: return OnKeyDown(w, s, wParam);
    case WM_CHAR: {
      const char c = static_cast<char>(wParam);
      if (count == 0 || static_cast<unsigned char>(c) < 0x20) return 0;
      const std::size_t i = s.items.FindPrefix(static_cast<std::size_t>(s.caret + 1), std::string_view(&c, 1));
      if (i < s.items.size()) Choose(w, s, static_cast<long>(i), false, false, false);
      return 0;
    }
    case WM_VSCROLL: return OnScroll(w, s, wParam, lParam);
    case LB_ADDSTRING:
      return AddItem(w, s,
                     (w->style & LBS_SORT)
                         ? static_cast<long>(s.items.UpperBound(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""))
                         : count,
                     reinterpret_cast<LPCSTR>(lParam));
    case LB_INSERTSTRING:
      if (index > count) return LB_ERR;
      return AddItem(w, s, index < 0 ? count : index, reinterpret_cast<LPCSTR>(lParam));
    case LB_DELETESTRING:
      if (index < 0 || index >= count) return LB_ERR;
      s.items.Erase(static_cast<std::size_t>(index));
      Removed(w, s, index);
      return count - 1;
    case LB_RESETCONTENT:
      s.items.Clear();
      s.top = s.caret = s.anchor = 0;
      s.current = -1;
      s.caret_placed = false;
      Refresh(w, s);
      return 0;
    case LB_GETCOUNT: return count;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: return GetText(s, message, index, lParam);
    case LB_SETSEL: {
      if (!Multi(w)) return LB_ERR;
      const long i = static_cast<long>(lParam);
      if (i == -1) s.items.SelectAll(wParam != 0);
      else if (i >= 0 && i < count) s.items.Select(static_cast<std::size_t>(i), wParam != 0);
      else return LB_ERR;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case LB_GETSEL:
      if (index < 0 || index >= count) return LB_ERR;
      return Multi(w) ? s.items.Selected(static_cast<std::size_t>(index)) : index == s.current;
    case LB_SETCURSEL:
      if (Multi(w)) return LB_ERR;
      s.current = index >= 0 && index < count ? index : -1;
      if (s.current >= 0) {
        s.caret = s.current;
        s.caret_placed = true;
        ShowItem(w, s, s.current);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return s.current >= 0 ? s.current : LB_ERR;
    case LB_GETCURSEL:
      // On a list of several selections this is the item with the caret.
      if (Multi(w)) return count ? s.caret : LB_ERR;
      return s.current >= 0 ? s.current : LB_ERR;
    case LB_GETSELCOUNT: return Multi(w) ? static_cast<LRESULT>(s.items.selected_count()) : LB_ERR;
    case LB_GETSELITEMS: {
      if (!Multi(w)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      const auto sel = s.items.SelectedIndices(wParam);
      for (std::size_t i = 0; i < sel.size(); ++i) out[i] = static_cast<int>(sel[i]);
      return static_cast<LRESULT>(sel.size());
    }
    case LB_SETTABSTOPS: {
      const auto* stops = reinterpret_cast<const int*>(lParam);
      s.tabs.assign(stops, stops + (stops ? wParam : 0));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LB_DIR: return AddDirectory(w, s, static_cast<UINT>(wParam), reinterpret_cast<LPCSTR>(lParam));
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
      if (index < 0 || index >= std::max<long>(count, 1)) return LB_ERR;
      SetTop(w, s, index);
      return 0;
    case LB_FINDSTRING: {
      if (count == 0 || !lParam) return LB_ERR;
      const std::size_t from = index < 0 || index >= count ? 0 : static_cast<std::size_t>(index + 1);
      const std::size_t i = s.items.FindPrefix(from, reinterpret_cast<LPCSTR>(lParam));
      return i < s.items.size() ? static_cast<LRESULT>(i) : LB_ERR;
    }
    case LB_GETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      return s.items.Data(static_cast<std::size_t>(index));
    case LB_SETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      s.items.SetData(static_cast<std::size_t>(index), static_cast<std::uint32_t>(lParam));
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace plat
