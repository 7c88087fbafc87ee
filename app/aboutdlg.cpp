// The version dialog D_VERSION. It closes only through its OK button.
#include "app/globals.h"
#include "app/aboutdlg.h"
#include "app/modal.h"
#include "win16/kernel.h"

BOOL CALLBACK DIALOGVERISONPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        EndDialog(hDlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

void ShowAboutDialog(HWND hwnd) { RunModalDialog("D_VERSION", hwnd, DIALOGVERISONPROC); }
