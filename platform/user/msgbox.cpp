// Message boxes: OK, OK and Cancel, Yes and No (and Cancel), with the
// information, exclamation, stop or question icon, in Japanese; the text
// broken at "\n" and wrapped without splitting a double-byte character.
// Enter answers the default button (the first, or the second with
// MB_DEFBUTTON2), Esc Cancel (or OK when it is alone), Y and N the Yes and
// No buttons. Without an owner the box is modal for every
// window of the task.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "gdi/gdi.h"
#include "user/dialog.h"

namespace plat {
namespace {

BOOL BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The second button as the default has the focus too.
    if ((static_cast<UINT>(DialogParam(dialog)) & MB_DEFMASK) != MB_DEFBUTTON2) return TRUE;
    const UINT buttons = static_cast<UINT>(DialogParam(dialog)) & 0x0F;
    SetFocus(GetDlgItem(dialog, buttons == MB_OKCANCEL ? IDCANCEL : IDNO));
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const auto buttons = static_cast<UINT>(DialogParam(dialog)) & 0x0F;
  const int id = static_cast<int>(wParam);
  if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
    // Esc with no Cancel button: an OK box closes with OK, a Yes/No box stays.
    if (buttons == MB_OK) EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (GetDlgItem(dialog, id)) EndDialog(dialog, id);
  (void)lParam;
  return TRUE;
}

}  // namespace
}  // namespace plat

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace plat;
  const UINT buttons = type & 0x0F;
  struct Button {
    int id;
    const char* text;
  };
  std::vector<Button> list;
  switch (buttons) {
    case MB_OKCANCEL: list = {{IDOK, "OK"}, {IDCANCEL, "ｷｬﾝｾﾙ"}}; break;
    case MB_YESNOCANCEL: list = {{IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"}, {IDCANCEL, "ｷｬﾝｾﾙ"}}; break;
    case MB_YESNO: list = {{IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"}}; break;
    default: list = {{IDOK, "OK"}}; break;
  }
  WORD icon_id = 0;
  switch (type & 0xF0) {
    case MB_ICONHAND: icon_id = IDI_HAND; break;
    case MB_ICONQUESTION: icon_id = IDI_QUESTION; break;
    case MB_ICONEXCLAMATION: icon_id = IDI_EXCLAMATION; break;
    case MB_ICONASTERISK: icon_id = IDI_ASTERISK; break;
  }
  // Measure the text in the system font, wrapped at 5/8 of the screen.
  Gdi& gdi = TheGdi();
  Surface scratch(1, 1);
  const HDC measure = gdi.CreateDC(&scratch, {0, 0}, scratch.bounds(), nullptr);
  const int wrap = TheDisplay().width() * 5 / 8;
  RECT text_rect{0, 0, wrap, 0};
  DrawText(measure, text ? text : "", -1, &text_rect, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
  // Lines broken by the text itself, each short enough: as wide as the
  // widest of them, not as wide as wrapping would allow.
  if (text && std::strchr(text, '\n')) {
    int widest_line = 0;
    for (const char* line = text; line;) {
      const char* end = std::strchr(line, '\n');
      RECT r{0, 0, 0, 0};
      DrawText(measure, line, end ? static_cast<int>(end - line) : -1, &r,
               DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
      widest_line = std::max<int>(widest_line, r.right);
      line = end ? end + 1 : nullptr;
    }
    if (widest_line <= wrap) text_rect.right = widest_line;
  }
  int widest = 0;
  for (const Button& b : list) {
    RECT r{0, 0, 0, 0};
    DrawText(measure, b.text, -1, &r, DT_SINGLELINE | DT_CALCRECT);
    widest = std::max<int>(widest, r.right);
  }
  gdi.DeleteDC(measure);
  const int margin = 16, icon_w = icon_id ? 32 + margin : 0;
  const int button_w = std::max(80, widest + 16), button_h = 28, gap = 12;
  const int row_w = static_cast<int>(list.size()) * button_w + (static_cast<int>(list.size()) - 1) * gap;
  const int text_h = std::max<int>(text_rect.bottom, icon_id ? 32 : 0);
  const int width = std::max(margin + icon_w + text_rect.right + margin, row_w + 2 * margin);
  const int height = margin + text_h + margin + button_h + margin;
  // Centred on the screen, as the platform's boxes are.
  const int x = (TheDisplay().width() - width) / 2, y = (TheDisplay().height() - height) / 2;
  DialogSetup setup;
  setup.proc = BoxProc;
  setup.template_name = "MessageBox";
  const std::size_t default_button = (type & MB_DEFMASK) == MB_DEFBUTTON2 && list.size() > 1 ? 1 : 0;
  setup.param = buttons | (default_button ? MB_DEFBUTTON2 : 0);
  const HWND dialog = CreateDialogWindow(owner, WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_SYSMENU,
                                         {x, y, x + width, y + height}, caption ? caption : "エラー", setup);
  if (!dialog) return 0;
  if (icon_id) {
    const HWND icon = AddDialogControl(dialog, "STATIC", "", 0xFFFF, WS_VISIBLE | SS_ICON, 0,
                                       {margin, margin, margin + 32, margin + 32});
    SendMessage(icon, STM_SETICON, LoadIcon(nullptr, MAKEINTRESOURCE(icon_id)).value, 0);
  }
  const int text_y = margin + (text_h - text_rect.bottom) / 2;
  AddDialogControl(dialog, "STATIC", text ? text : "", 0xFFFF, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                   {margin + icon_w, text_y, margin + icon_w + text_rect.right, text_y + text_rect.bottom});
  int bx = (width - row_w) / 2;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DWORD style =
        WS_VISIBLE | WS_TABSTOP | (i == default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    AddDialogControl(dialog, "BUTTON", list[i].text, static_cast<WORD>(list[i].id), style, 0,
                     {bx, height - margin - button_h, bx + button_w, height - margin});
    bx += button_w + gap;
  }
  // No owner: every window of the task waits for the answer.
  std::vector<HWND> disabled;
  if (!owner) {
    for (HWND h : TheUser().top_levels) {
      if (h != dialog && IsWindowEnabled(h) && IsWindowVisible(h)) {
        EnableWindow(h, FALSE);
        disabled.push_back(h);
      }
    }
  }
  const int answer = RunDialog(dialog, owner);
  for (HWND h : disabled) {
    if (IsWindow(h)) EnableWindow(h, TRUE);
  }
  return answer;
}
