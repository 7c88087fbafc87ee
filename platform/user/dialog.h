// The dialog manager's inside, shared with the message boxes: a dialog
// window of the platform's dialog class with its procedure, the controls
// made for it, and the modal loop.
#pragma once

#include <string>

#include "core/api.h"
#include "user/user.h"

namespace plat {

struct DialogSetup {
  DLGPROC proc = nullptr;
  LPARAM param = 0;
  HFONT font;  // given to every control; deleted with the dialog
  std::string template_name;
};

// A hidden dialog window whose client area is `client` (screen pixels).
TAMROD_API HWND CreateDialogWindow(HWND owner, DWORD style, const RECT& client, LPCSTR caption,
                                   const DialogSetup& setup);
TAMROD_API HWND AddDialogControl(HWND dialog, LPCSTR class_name, LPCSTR text, WORD id, DWORD style, DWORD ex_style,
                                 const RECT& rect);
// WM_INITDIALOG, the focus, then the modal loop until EndDialog; answers its result.
TAMROD_API int RunDialog(HWND dialog, HWND owner);
TAMROD_API LPARAM DialogParam(HWND dialog);

}  // namespace plat
