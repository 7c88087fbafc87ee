// COMBOBOX as a drop-down list: a selection field with its button, and the
// list dropped down as a top-level popup of its own, opened by a click, F4
// or Alt+Down and closed by a choice, Esc or a click elsewhere. Owner-drawn
// with fixed item height (the parent measures once and draws each item and
// the selection field, itemID -1 when nothing is selected), with or without
// strings (without them, an item is its 32-bit data).
#include <algorithm>
#include <cstring>

#include "user/controls/controls.h"
#include "user/inspect.h"

namespace plat {
namespace {

// Two window procedures share one ComboState: ComboBoxProc runs the field and answers the CB_
// messages, and ComboDropDownProc runs the popup, finding its way back through the combo handle in
// DropState. Open creates the popup and gives it the mouse capture while the focus stays on the
// field, so keys arrive at the combo box and mouse messages at the popup. A user's choice ends in
// Close or Select, which store the new index before telling the parent with CBN_SELCHANGE. The
// highlighted row and the first visible row have a meaning only while the popup exists.
struct ComboItem {
  std::string text;
  DWORD data = 0;
};

class ComboState final : public ControlBase {
 public:
  std::vector<ComboItem> items;
  // Index into items, or -1 for no selection.
  int current = -1;
  int item_height = 16;
  int list_height = 100;  // the drop-down's height as the template asked
  // The popup while the list is open, null otherwise; the other functions test it to learn whether
  // the list is open.
  HWND dropped;
  // hot is the highlighted item, which becomes current only when Close is told to choose; top is
  // the first item showing.
  int hot = -1, top = 0;  // in the drop-down
  bool focus = false;
};

// State of the popup window, holding only the way back to its combo box; Open attaches it after
// the window is created.
class DropState final : public ControlState {
 public:
  HWND combo;
};

bool OwnerDrawn(const Window* w) { return w->style & CBS_OWNERDRAWFIXED; }
bool HasStrings(const Window* w) { return !OwnerDrawn(w) || (w->style & CBS_HASSTRINGS); }

RECT FieldRect(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return {r.left, r.top, r.right - GetSystemMetrics(SM_CXVSCROLL), r.bottom};
}

// Draws one item for both the field and the popup. The owner-drawn path leaves everything to the
// parent; the other fills the background even for an index out of range, so a field without a
// selection is still cleared.
void DrawItem(Window* combo, ComboState& s, HDC hdc, int index, RECT r, bool selected, UINT action) {
  if (OwnerDrawn(combo)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = combo->id;
    dis.itemID = static_cast<UINT>(index);  // -1 becomes 0xFFFF: no item
    dis.itemAction = action;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hwndItem = combo->hwnd;
    dis.hDC = hdc;
    dis.rcItem = r;
    dis.itemData =
        index >= 0 && index < static_cast<int>(s.items.size()) ? s.items[static_cast<std::size_t>(index)].data : 0;
    SendMessage(combo->parent, WM_DRAWITEM, combo->id, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
  if (index < 0 || index >= static_cast<int>(s.items.size())) return;
  UseFont(hdc, combo->hwnd);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  r.left += 2;
  DrawText(hdc, s.items[static_cast<std::size_t>(index)].text.c_str(), -1, &r,
           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PaintField(Window* w, ComboState& s, HDC hdc) {
  RECT r;
  GetClientRect(w->hwnd, &r);
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH).value);
  const RECT field = FieldRect(w->hwnd);
  FrameRect(hdc, &field, black);
  RECT inner = field;
  InflateRect(&inner, -1, -1);
  HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH).value);
  FillRect(hdc, &inner, white);
  // The second inset leaves a white margin of one pixel between the black frame and the item, so a
  // focused item's highlight does not touch the frame.
  InflateRect(&inner, -1, -1);
  DrawItem(w, s, hdc, s.current, inner, s.focus, ODA_DRAWENTIRE);
  const RECT button{field.right, r.top, r.right, r.bottom};
  FrameRect(hdc, &button, black);
  RECT face = button;
  InflateRect(&face, -1, -1);
  DrawBevel(hdc, face, s.dropped != nullptr);
  const int cx = (face.left + face.right) / 2, cy = (face.top + face.bottom) / 2;
  // The arrow is four rows that lose a pixel at each end: row 0 runs from cx - 3 to cx + 4, 7
  // pixels wide, and row 3 from cx to cx + 1, a single pixel.
  for (int i = 0; i < 4; ++i) {
    const RECT line{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
    FillRect(hdc, &line, black);
  }
}

// Counts whole rows only, and at least one: a client height of 70 with items of 16 gives 4.
int VisibleItems(ComboState& s, HWND drop) {
  RECT r;
  GetClientRect(drop, &r);
  return std::max(1, r.bottom / s.item_height);
}

// Scrolls just far enough to bring the hot item into view. With 4 rows visible, top 0 and hot 9,
// top becomes 6 and items 6 to 9 show. A hot of -1 leaves top alone.
void ShowHot(ComboState& s) {
  if (!s.dropped) return;
  const int visible = VisibleItems(s, s.dropped);
  if (s.hot >= 0 && s.hot < s.top) s.top = s.hot;
  if (s.hot >= s.top + visible) s.top = s.hot - visible + 1;
  SetScrollPos(s.dropped, SB_VERT, s.top, TRUE);
  InvalidateRect(s.dropped, nullptr, FALSE);
}

void Close(Window* w, ComboState& s, bool choose) {
  if (!s.dropped) return;
  const HWND drop = s.dropped;
  // Cleared before the capture and the window go, so that a message sent meanwhile that leads back
  // here finds the list already closed.
  s.dropped = nullptr;
  ReleaseCapture();
  DestroyWindow(drop);
  // Taking the item that is already current tells the parent nothing. The index is stored first,
  // so a parent asking CB_GETCURSEL during the notification gets the new one.
  if (choose && s.hot >= 0 && s.hot != s.current) {
    s.current = s.hot;
    NotifyParent(w->hwnd, CBN_SELCHANGE);
  }
  InvalidateRect(w->hwnd, nullptr, FALSE);
}

void Open(Window* w, ComboState& s) {
  if (s.dropped || s.items.empty()) return;
  RECT r;
  GetWindowRect(w->hwnd, &r);
  const int field = r.bottom - r.top;
  // The template's height covers field and list together, so the field is taken off first: 100
  // asked, a field of 22 and items of 16 leave 78 / 16 = 4 rows. Fewer items make a shorter list,
  // and there is always at least one row.
  const int rows =
      std::max(1, std::min<int>(static_cast<int>(s.items.size()), (s.list_height - field) / s.item_height));
  const bool scroll = rows < static_cast<int>(s.items.size());
  const HWND drop = CreateWindowEx(0, "#32769", "", WS_POPUP | WS_BORDER | (scroll ? WS_VSCROLL : 0), r.left, r.bottom,
                                   r.right - r.left, rows * s.item_height + 2, w->hwnd, nullptr, w->instance, nullptr);
  if (!drop) return;
  // Until this state is attached, ComboDropDownProc finds no combo box and passes messages to
  // DefWindowProc, as it does for those sent during creation.
  EnsureState<DropState>(TheUser().Find(drop)).combo = w->hwnd;
  // Must be set before ShowHot, which does nothing without it.
  s.dropped = drop;
  s.hot = s.current;
  s.top = 0;
  // The range ends at the last top that still fills the popup: 10 items in 4 rows scroll from 0 to
  // 6.
  if (scroll) SetScrollRange(drop, SB_VERT, 0, static_cast<int>(s.items.size()) - rows, FALSE);
  ShowHot(s);
  // Shown without activation, so the field keeps the focus; losing it would close the list through
  // WM_KILLFOCUS.
  ShowWindow(drop, SW_SHOWNA);
  // With the capture, presses outside the popup reach it too, which is how a click elsewhere
  // closes the list.
  SetCapture(drop);
  InvalidateRect(w->hwnd, nullptr, FALSE);
}

// Changes the selection with the list closed. There must be at least one item, or the clamp would
// have its upper bound below its lower; OnKeyDown checks that. From no selection (-1), both Up and
// Down arrive at item 0, and a step past either end changes and notifies nothing.
void Select(Window* w, ComboState& s, int index) {
  index = std::clamp(index, 0, static_cast<int>(s.items.size()) - 1);
  if (index == s.current) return;
  s.current = index;
  InvalidateRect(w->hwnd, nullptr, FALSE);
  NotifyParent(w->hwnd, CBN_SELCHANGE);
}

// Appends its members with a comma after the last, so the caller has to continue the object.
void Inspect(const Window& w, std::string& json) {
  auto* s = dynamic_cast<ComboState*>(w.control.get());
  if (!s) return;
  json += "\"count\":" + std::to_string(s->items.size()) + ",\"selection\":" + std::to_string(s->current) +
          ",\"dropped\":" + (s->dropped ? "true" : "false") + ",";
}

// Creation: the item height (asked of the parent when the items are drawn
// by it) and the field as high as one item.
LRESULT OnCreate(Window* w, ComboState& s, LPARAM lParam) {
  if (!TheUser().inspectors.count("COMBOBOX")) RegisterInspector("COMBOBOX", Inspect);
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
  // Kept now because the MoveWindow below shrinks the window to the field, and Open still needs
  // the height asked for.
  s.list_height = cs->cy;
  s.item_height = LineHeight(w->hwnd);
  if (OwnerDrawn(w)) {
    // The parent gives the item height once.
    MEASUREITEMSTRUCT mis{ODT_COMBOBOX, w->id, 0, static_cast<UINT>(cs->cx), static_cast<UINT>(s.item_height), 0};
    SendMessage(w->parent, WM_MEASUREITEM, w->id, reinterpret_cast<LPARAM>(&mis));
    // The height is a divisor in Open, VisibleItems and the popup's hit test, so it may not be 0.
    s.item_height = std::max<int>(1, mis.itemHeight);
  }
  MoveWindow(w->hwnd, w->rect.left, w->rect.top, w->width(), s.item_height + 6, FALSE);
  return 0;
}

// Keys: F4 opens or closes the list; in the open list the arrows move the
// hot item, Return takes it and Esc does not; closed, they choose at once.
LRESULT OnKeyDown(Window* w, ComboState& s, WPARAM wParam) {
  const int count = static_cast<int>(s.items.size());
  if (wParam == VK_F4) {
    if (s.dropped) Close(w, s, true);
    else Open(w, s);
    return 0;
  }
  if (s.dropped) {
    if (wParam == VK_ESCAPE) Close(w, s, false);
    else if (wParam == VK_RETURN) Close(w, s, true);
    else if (wParam == VK_UP || wParam == VK_DOWN) {
      // The count is above 0 here: Open refuses an empty list, and CB_RESETCONTENT closes the
      // popup before clearing.
      s.hot = std::clamp(s.hot + (wParam == VK_UP ? -1 : 1), 0, count - 1);
      ShowHot(s);
    }
    return 0;
  }
  if (count && (wParam == VK_UP || wParam == VK_LEFT)) Select(w, s, s.current - 1);
  if (count && (wParam == VK_DOWN || wParam == VK_RIGHT)) Select(w, s, s.current + 1);
  if (count && wParam == VK_HOME) Select(w, s, 0);
  if (count && wParam == VK_END) Select(w, s, count - 1);
  return 0;
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  auto& s = EnsureState<ComboState>(w);
  // Taken before the message is handled, so CB_ADDSTRING can answer it as the index of the item it
  // has just added.
  const int count = static_cast<int>(s.items.size());
  if (LRESULT r; FontMessage(s, hwnd, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_NCCREATE:
      // The scroll bar style is the drop-down's, not the field's.
      w->style &= ~WS_VSCROLL;
      break;
    case WM_CREATE: return OnCreate(w, s, lParam);
    case WM_PAINT: return PaintControl(hwnd, [&](HDC hdc) { PaintField(w, s, hdc); });
    // PaintField covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focus = message == WM_SETFOCUS;
      // Leaving the control drops the highlighted item without choosing it.
      if (!s.focus) Close(w, s, false);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETREDRAW:
      DefWindowProc(hwnd, message, wParam, lParam);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      if (s.dropped) Close(w, s, false);
      else Open(w, s);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        // Alt with either arrow toggles the list, and closing it this way takes the hot item, as
        // F4 does.
        if (s.dropped) Close(w, s, true);
        else Open(w, s);
        return 0;
      }
      break;
    case WM_KEYDOWN: return OnKeyDown(w, s, wParam);
    case CB_ADDSTRING: {
      ComboItem item;
      if (HasStrings(w)) item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      else item.data = static_cast<DWORD>(lParam);
      s.items.push_back(std::move(item));
      return count;
    }
    case CB_RESETCONTENT:
      // The popup goes first, since its hot and top refer to the items about to be cleared.
      Close(w, s, false);
      s.items.clear();
      s.current = -1;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case CB_GETCOUNT: return count;
    case CB_SETCURSEL: {
      const int i = static_cast<std::int32_t>(wParam);
      // An index out of range, -1 included, clears the selection and answers CB_ERR. The parent
      // gets no CBN_SELCHANGE for a selection set by message.
      s.current = i >= 0 && i < count ? i : -1;
      InvalidateRect(hwnd, nullptr, FALSE);
      return s.current >= 0 ? s.current : CB_ERR;
    }
    case CB_GETCURSEL: return s.current >= 0 ? s.current : CB_ERR;
    case CB_GETITEMDATA: {
      const int i = static_cast<std::int32_t>(wParam);
      if (i < 0 || i >= count) return CB_ERR;
      return HasStrings(w) && !OwnerDrawn(w) ? 0 : s.items[static_cast<std::size_t>(i)].data;
    }
    case CB_GETLBTEXT: {
      const int i = static_cast<std::int32_t>(wParam);
      if (i < 0 || i >= count || !lParam) return CB_ERR;
      const std::string& t = s.items[static_cast<std::size_t>(i)].text;
      // Copies the terminating null as well, so the caller's buffer needs one byte more than the
      // length answered: "abc" writes 4 bytes and answers 3.
      std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case CB_SHOWDROPDOWN:
      if (wParam) Open(w, s);
      else Close(w, s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped != nullptr;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The dropped-down list: a popup the combo box owns, holding the capture.
LRESULT ComboDropDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* d = TheUser().Find(hwnd);
  auto* ds = d ? dynamic_cast<DropState*>(d->control.get()) : nullptr;
  Window* combo = ds ? TheUser().Find(ds->combo) : nullptr;
  if (!combo) return DefWindowProc(hwnd, message, wParam, lParam);
  auto& s = EnsureState<ComboState>(combo);
  // The item under a client point, or -1 outside the client area or below the last item. With top
  // 3 and items of 16, y = 40 gives 3 + 2 = 5. The bounds test comes first because a y of -5 would
  // divide to 0 and pass for the top row.
  auto item_at = [&](LPARAM lp) {
    const int y = UnpackPoint(lp).y;
    const int x = UnpackPoint(lp).x;
    RECT r;
    GetClientRect(hwnd, &r);
    if (!Contains(r, x, y)) return -1;
    const int i = s.top + y / s.item_height;
    return i < static_cast<int>(s.items.size()) ? i : -1;
  };
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC hdc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(hdc, &r, HBRUSH(GetStockObject(WHITE_BRUSH).value));
      for (int i = s.top, y = 0; i < static_cast<int>(s.items.size()) && y < r.bottom; ++i, y += s.item_height) {
        DrawItem(combo, s, hdc, i, {0, y, r.right, y + s.item_height}, i == s.hot, ODA_DRAWENTIRE);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
      // Moving off the items keeps the last highlight.
      if (const int i = item_at(lParam); i >= 0 && i != s.hot) {
        s.hot = i;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      // A press outside the list closes it unchanged; inside, the release chooses.
      if (item_at(lParam) < 0) {
        POINT p = UnpackPoint(lParam);
        ClientToScreen(hwnd, &p);
        RECT sb;
        GetWindowRect(hwnd, &sb);
        // Because of the capture, a press on the popup's own scroll bar arrives as a client
        // message. It is sent on as a non-client press in screen coordinates, with the capture
        // given up meanwhile and taken back afterwards to keep the list open.
        if (PtInRect(&sb, p)) {
          ReleaseCapture();
          SendMessage(hwnd, WM_NCLBUTTONDOWN, HTVSCROLL, PackPoint(p.x, p.y));
          SetCapture(hwnd);
          return 0;
        }
        // A press on the combo box's own button also lands here while the list is open, so it
        // closes the list instead of opening it again.
        Close(combo, s, false);
      }
      return 0;
    case WM_LBUTTONUP:
      // A release off the items does nothing. The click that opened the list ends this way, its
      // release coming here over the field; dragging from the button onto an item and letting go
      // chooses it.
      if (const int i = item_at(lParam); i >= 0) {
        s.hot = i;
        Close(combo, s, true);
      }
      return 0;
    case WM_VSCROLL: {
      const int visible = VisibleItems(s, hwnd);
      const int max = std::max(0, static_cast<int>(s.items.size()) - visible);
      int top = s.top;
      if (wParam == SB_LINEUP) --top;
      else if (wParam == SB_LINEDOWN) ++top;
      else if (wParam == SB_PAGEUP) top -= visible;
      else if (wParam == SB_PAGEDOWN) top += visible;
      else if (wParam == SB_THUMBTRACK || wParam == SB_THUMBPOSITION) top = LOWORD(static_cast<DWORD>(lParam));
      // Paging stops at the ends: with 10 items and 4 visible, a page down from 5 asks for 9 and
      // gets 6. The hot item stays as it was, even when scrolled out of view.
      s.top = std::clamp(top, 0, max);
      SetScrollPos(hwnd, SB_VERT, s.top, TRUE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace plat
