// The options dialog D_OPTION. Its buttons post their commands to the main
// window, which carries them out once the dialog has gone.
#include "app/globals.h"
#include "app/optiondlg.h"
#include "app/modal.h"
#include "res/resource.h"
#include "win16/kernel.h"

BOOL CALLBACK DIALOGOPTIONPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return FALSE;
    case WM_COMMAND:
      switch (wParam) {
        case IDM_REGISTERSLOT1:
        case IDM_REGISTERSLOT2:
        case IDM_REGISTERSLOT3:
        case IDM_CLEARSELECTED:
        case IDM_DELETESELECTED:
          PostMessage(GetParent(hDlg), WM_COMMAND, wParam, 0);
          EndDialog(hDlg, 0);
          return TRUE;
        case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

short ShowOptionsDialog(HWND hwnd) {
  RunModalDialog("D_OPTION", hwnd, DIALOGOPTIONPROC);
  return 0;
}
