// The dialog manager: dialogs from resource templates in dialog units (from
// the template's font: the 16-pixel System font makes a unit 2 pixels each
// way), modal with the owner disabled, keyboard navigation (Tab and
// Shift+Tab over tab stops, arrows inside a group, Enter to the focused or
// default push button and IDOK when there is none, Esc as IDCANCEL, Alt and
// mnemonics), and what DefDlgProc does for the messages a dialog procedure
// leaves.
#include "user/dialog.h"

#include <algorithm>
#include <cstring>

#include "kernel/resource.h"
#include "user/controls/controls.h"

namespace plat {
namespace {

class DialogState final : public ControlState {
 public:
  DialogSetup setup;
  // The procedure hears of its dialog once the dialog window exists, as the
  // platform's dialogs did: not of the window's own creation (WM_CREATE, its
  // first WM_SIZE), but of its controls' (an owner-drawn control's
  // WM_MEASUREITEM comes before WM_INITDIALOG).
  bool listening = false;
  bool ended = false;
  int result = 0;
  WORD default_id = 0;
  HWND focus;  // the control that has, or last had, the focus
};

DialogState* StateOfDialog(HWND hwnd) {
  Window* w = TheUser().Find(hwnd);
  return w ? dynamic_cast<DialogState*>(w->control.get()) : nullptr;
}

UINT Code(HWND control, LPMSG msg = nullptr) {
  return static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)));
}

bool Usable(Window* c) { return c && c->visible && !(c->style & WS_DISABLED); }

// Dialog order is the order the controls were made in: the children's order.
std::vector<HWND> Controls(HWND dialog) {
  Window* d = TheUser().Find(dialog);
  return d ? d->children : std::vector<HWND>{};
}

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
  const auto kids = Controls(dialog);
  if (kids.empty()) return nullptr;
  const auto n = static_cast<long>(kids.size());
  long start = std::find(kids.begin(), kids.end(), from) - kids.begin();
  if (start == n) start = backwards ? 0 : n - 1;
  for (long k = 1; k <= n; ++k) {
    const long i = ((start + (backwards ? -k : k)) % n + n) % n;
    Window* c = TheUser().Find(kids[static_cast<std::size_t>(i)]);
    if (Usable(c) && (c->style & WS_TABSTOP)) return c->hwnd;
  }
  return nullptr;
}

HWND NextInGroup(HWND dialog, HWND from, bool backwards) {
  const auto kids = Controls(dialog);
  auto at = std::find(kids.begin(), kids.end(), from);
  if (at == kids.end()) return nullptr;
  auto first = at;
  while (first != kids.begin() && !(TheUser().Find(*first)->style & WS_GROUP)) --first;
  auto last = at + 1;
  while (last != kids.end() && !(TheUser().Find(*last)->style & WS_GROUP)) ++last;
  const std::vector<HWND> group(first, last);
  const auto n = static_cast<long>(group.size());
  const long start = std::find(group.begin(), group.end(), from) - group.begin();
  for (long k = 1; k < n; ++k) {
    const long i = ((start + (backwards ? -k : k)) % n + n) % n;
    if (Usable(TheUser().Find(group[static_cast<std::size_t>(i)]))) return group[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

HWND DefaultButton(HWND dialog, DialogState& s) { return s.default_id ? GetDlgItem(dialog, s.default_id) : nullptr; }

// Gives a control the focus as the keyboard does: an edit's text is
// selected, and a push button with the focus shows itself as the default.
void FocusControl(HWND dialog, DialogState& s, HWND control) {
  if (!control) return;
  SetFocus(control);
  s.focus = control;
  const UINT code = Code(control);
  if (code & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  const HWND def = DefaultButton(dialog, s);
  if (code & DLGC_UNDEFPUSHBUTTON) {
    if (def && def != control) SendMessage(def, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessage(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    // Away from the push buttons: the template's default is the default again.
    for (HWND h : Controls(dialog)) {
      if ((Code(h) & DLGC_DEFPUSHBUTTON) && h != def) SendMessage(h, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    if (def) SendMessage(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

void Command(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(GetDlgItem(dialog, id).value, BN_CLICKED));
}

// The mnemonic character of a text, upper-cased: the one after a single '&'.
int Mnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&') {
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      const auto c = static_cast<unsigned char>(text[i + 1]);
      return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    }
  }
  return -1;
}

bool DoMnemonic(HWND dialog, DialogState& s, int ch) {
  if (ch >= 'a' && ch <= 'z') ch -= 0x20;
  const auto kids = Controls(dialog);
  for (std::size_t i = 0; i < kids.size(); ++i) {
    Window* c = TheUser().Find(kids[i]);
    if (!c || !c->visible || Mnemonic(c->text) != ch) continue;
    const UINT code = Code(c->hwnd);
    if (code & DLGC_STATIC) {
      // A label gives the focus to the control after it.
      for (std::size_t j = i + 1; j < kids.size(); ++j) {
        Window* next = TheUser().Find(kids[j]);
        if (Usable(next) && (next->style & WS_TABSTOP)) {
          FocusControl(dialog, s, next->hwnd);
          return true;
        }
      }
      return true;
    }
    if (!Usable(c)) continue;
    FocusControl(dialog, s, c->hwnd);
    if (code & DLGC_BUTTON) {
      // As the space bar would: pushed, then clicked.
      SendMessage(c->hwnd, WM_KEYDOWN, VK_SPACE, 0);
      SendMessage(c->hwnd, WM_KEYUP, VK_SPACE, 0);
    }
    return true;
  }
  return false;
}

bool InDialog(HWND dialog, HWND hwnd) {
  for (Window* w = TheUser().Find(hwnd); w; w = w->child() ? TheUser().Find(w->parent) : nullptr) {
    if (w->hwnd == dialog) return true;
  }
  return false;
}

}  // namespace

HWND CreateDialogWindow(HWND owner, DWORD style, const RECT& client, LPCSTR caption, const DialogSetup& setup) {
  RECT r = client;
  const DWORD ex = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  AdjustWindowRectEx(&r, style, FALSE, ex);
  const HWND dialog =
      CreateWindowEx(ex, "#32770", caption, (style & ~WS_VISIBLE & ~WS_CHILD) | WS_POPUP, r.left, r.top,
                     r.right - r.left, r.bottom - r.top, owner, nullptr, HINSTANCE(), const_cast<DialogSetup*>(&setup));
  if (Window* w = TheUser().Find(dialog)) w->dialog_template = setup.template_name;
  if (DialogState* s = StateOfDialog(dialog)) s->listening = true;
  return dialog;
}

HWND AddDialogControl(HWND dialog, LPCSTR class_name, LPCSTR text, WORD id, DWORD style, DWORD ex_style,
                      const RECT& rect) {
  const HWND control =
      CreateWindowEx(ex_style, class_name, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, dialog, HMENU(id), HINSTANCE(), nullptr);
  DialogState* s = StateOfDialog(dialog);
  if (control && s) {
    if (s->setup.font) SendMessage(control, WM_SETFONT, s->setup.font.value, FALSE);
    if (!s->default_id && (Code(control) & DLGC_DEFPUSHBUTTON)) s->default_id = id;
  }
  return control;
}

LPARAM DialogParam(HWND dialog) {
  DialogState* s = StateOfDialog(dialog);
  return s ? s->setup.param : 0;
}

int RunDialog(HWND dialog, HWND owner) {
  DialogState* s = StateOfDialog(dialog);
  if (!s) return -1;
  const HWND first = NextTabStop(dialog, nullptr, false);
  s->focus = first;
  const BOOL set_focus = s->setup.proc ? s->setup.proc(dialog, WM_INITDIALOG, first.value, s->setup.param) : TRUE;
  if (!IsWindow(dialog)) return -1;
  // FALSE: the procedure placed the focus itself, or wants it left on the dialog.
  if (!set_focus) s->focus = InDialog(dialog, GetFocus()) && GetFocus() != dialog ? GetFocus() : HWND();
  Window* top = TopLevelOf(TheUser().Find(owner));
  const HWND owner_top = top ? top->hwnd : HWND();
  const bool disabled_owner = owner_top && IsWindowEnabled(owner_top);
  if (disabled_owner) EnableWindow(owner_top, FALSE);
  if (!s->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (set_focus) FocusControl(dialog, *s, first);
    // Painted whole and shown before the loop takes its first message: a
    // dialog that starts a long piece of work from a posted message is seen
    // while it runs (not left for a frame that would come after the work).
    UpdateWindow(dialog);
    PresentDirty(true);
  }
  MSG msg;
  while (IsWindow(dialog) && !StateOfDialog(dialog)->ended) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the loop above ours ends too
      break;
    }
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  const int result = IsWindow(dialog) ? StateOfDialog(dialog)->result : -1;
  if (disabled_owner && IsWindow(owner_top)) EnableWindow(owner_top, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (IsWindow(owner_top)) SetActiveWindow(owner_top);
  return result;
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = TheUser().Find(hwnd);
  if (!w) return 0;
  if (message == WM_NCCREATE) {
    auto& s = EnsureState<DialogState>(w);
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (cs && cs->lpCreateParams) s.setup = *static_cast<const DialogSetup*>(cs->lpCreateParams);
  }
  DialogState* s = dynamic_cast<DialogState*>(w->control.get());
  if (s && s->setup.proc && s->listening && message != WM_INITDIALOG) {
    const BOOL handled = s->setup.proc(hwnd, message, wParam, lParam);
    if (handled || !IsWindow(hwnd)) return handled;
  }
  return DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace plat

using plat::TheUser;

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  plat::DialogState* s = plat::StateOfDialog(dialog);
  if (!s) return DefWindowProc(dialog, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE: plat::Command(dialog, IDCANCEL); return 0;
    case WM_SETFOCUS:
      if (s->focus && IsWindow(s->focus) && IsWindowEnabled(s->focus)) SetFocus(s->focus);
      return 0;
    case WM_ACTIVATE:
      if (wParam == WA_INACTIVE) {
        if (plat::InDialog(dialog, GetFocus()) && GetFocus() != dialog) s->focus = GetFocus();
        return 0;
      }
      break;
    case DM_GETDEFID: return s->default_id ? MAKELONG(s->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID: s->default_id = static_cast<WORD>(wParam); return TRUE;
    case WM_NCDESTROY:
      if (s->setup.font) DeleteObject(s->setup.font);
      s->setup.font = nullptr;
      break;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

int DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const rcdata::Dialog* t = plat::FindDialog(name);
  if (!t) return -1;
  plat::DialogSetup setup;
  setup.proc = proc;
  setup.param = param;
  setup.template_name = t->name ? t->name : std::to_string(t->id);
  if (t->font_size) {
    // Points to pixels at 96 to the inch: the 12-point fonts are the 16-pixel ones.
    setup.font = CreateFont(-(t->font_size * 96 / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0,
                            DEFAULT_PITCH, t->font_face);
  }
  const plat::FontSet& font = plat::TheGdi().FontOf(setup.font ? setup.font : HFONT(GetStockObject(SYSTEM_FONT).value));
  const int bx = font.half_width, by = font.height;
  auto px = [&](int x, int y, int cx, int cy) {
    return RECT{x * bx / 4, y * by / 8, (x + cx) * bx / 4, (y + cy) * by / 8};
  };
  // A dialog is placed from its owner's client area.
  POINT origin{0, 0};
  if (owner) ClientToScreen(owner, &origin);
  const RECT client = plat::Offset(px(t->x, t->y, t->cx, t->cy), origin.x, origin.y);
  const HWND dialog = plat::CreateDialogWindow(owner, t->style, client, t->caption, setup);
  if (!dialog) {
    if (setup.font) DeleteObject(setup.font);
    return -1;
  }
  for (std::size_t i = 0; i < t->count; ++i) {
    const rcdata::DialogItem& item = t->items[i];
    plat::AddDialogControl(dialog, item.class_name, item.text, item.id, item.style, item.ex_style,
                           px(item.x, item.y, item.cx, item.cy));
  }
  (void)instance;
  return plat::RunDialog(dialog, owner);
}

void EndDialog(HWND dialog, int result) {
  if (plat::DialogState* s = plat::StateOfDialog(dialog)) {
    // A loop waiting for input (the dialog ended from outside its own
    // messages) wakes to see it; one that is not waiting never reads this.
    if (!s->ended) PostMessage(dialog, WM_NULL, 0, 0);
    s->ended = true;
    s->result = result;
  }
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  plat::DialogState* s = plat::StateOfDialog(dialog);
  if (!s || !msg || !plat::InDialog(dialog, msg->hwnd)) return FALSE;
  const HWND focus = GetFocus();
  const UINT code = plat::InDialog(dialog, focus) ? plat::Code(focus, msg) : 0;
  if (msg->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        plat::FocusControl(dialog, *s, plat::NextTabStop(dialog, focus, shift));
        return TRUE;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (code & DLGC_WANTARROWS) break;
        if (const HWND next = plat::NextInGroup(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
          plat::FocusControl(dialog, *s, next);
          // Moving onto a radio button chooses it.
          if (plat::Code(next) & DLGC_RADIOBUTTON) {
            SendMessage(next, WM_KEYDOWN, VK_SPACE, 0);
            SendMessage(next, WM_KEYUP, VK_SPACE, 0);
          }
        }
        return TRUE;
      case VK_RETURN: {
        int id = IDOK;
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          id = GetDlgCtrlID(focus);
        } else if (const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
                   HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID) {
          id = LOWORD(static_cast<DWORD>(def));
        }
        // A default button that cannot be pressed now is not pressed by Enter either.
        const HWND button = GetDlgItem(dialog, id);
        if (button && !(IsWindowVisible(button) && IsWindowEnabled(button))) {
          MessageBeep(0);
          return TRUE;
        }
        plat::Command(dialog, id);
        return TRUE;
      }
      case VK_ESCAPE: plat::Command(dialog, IDCANCEL); return TRUE;
    }
  }
  if ((msg->message == WM_SYSCHAR || (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)))) &&
      msg->wParam > 0x20 && plat::DoMnemonic(dialog, *s, static_cast<int>(msg->wParam))) {
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}
void SetDlgItemText(HWND dialog, int id, LPCSTR text) { SetWindowText(GetDlgItem(dialog, id), text); }
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}
void CheckDlgButton(HWND dialog, int id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }
UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
void CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == check ? 1 : 0);
}
