// The directory chooser. Its only state is the directory it shows, which
// always ends with a backslash while it runs; the list box's directory
// listing fills it with [NAME], [..] and, in path mode, [-x-] entries.
#include "search/dirget.h"

#include <cstring>

#include "app/globals.h"
#include "app/modal.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

static char ChooserDir[256];
static UINT ListingAttributes;

// LB_DIR adds to what the list holds, so callers empty the list before refilling it.
static void FillDirList(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_DIRLIST);
  char spec[256];

  FormatText(spec, sizeof spec, "%s*.*", ChooserDir);
  // Keeps the system's error box away when a drive has no disk in it; the mode is reset right
  // after the listing.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  SendMessage(list, LB_DIR, ListingAttributes, (LPARAM)spec);
  SetErrorMode(0);
  SendMessage(list, LB_SETCURSEL, 0, 0);
  SetDlgItemText(hDlg, IDC_DIRPATH, ChooserDir);
}

// Changes ChooserDir and nothing on screen; the dialog procedure refills the list afterwards.
void OpenDirEntry(HWND list) {
  char entry[256];
  const LRESULT selected = SendMessage(list, LB_GETCURSEL, 0, 0);
  int length, i;

  if (selected == LB_ERR) return;
  SendMessage(list, LB_GETTEXT, (WPARAM)selected, (LPARAM)entry);
  length = (int)std::strlen(entry);
  if (length >= 5 && entry[0] == '[' && entry[1] == '-' && entry[3] == '-' && entry[4] == ']') {
    // Turns the lowercase drive letter into uppercase: [-c-] becomes C:\.
    FormatText(ChooserDir, sizeof ChooserDir, "%c:\\", entry[2] - 0x20);
  } else if (std::strcmp(entry, "[.]") == 0) {
    return;
  } else if (std::strcmp(entry, "[..]") == 0) {
    // Cut right after the second-to-last backslash: C:\A\B\ becomes C:\A\.
    int last = -1, before = -1;
    for (i = 0; ChooserDir[i];) {
      // The second byte of a double-byte character can equal a backslash, so such pairs are
      // stepped over whole.
      const BOOL single = ChooserDir[i + 1] == '\0' || IsSingleByteAt(ChooserDir, i);
      if (single && ChooserDir[i] == '\\') {
        before = last;
        last = i;
      }
      i += single ? 1 : 2;
    }
    if (before >= 0) ChooserDir[before + 1] = '\0';
  } else if (length >= 2) {
    entry[length - 1] = '\0';
    AppendText(ChooserDir, sizeof ChooserDir, entry + 1);
    AppendText(ChooserDir, sizeof ChooserDir, "\\");
  }
}

BOOL CALLBACK DIALOGDIRGETPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hDlg, IDC_DIRLIST);

  switch (message) {
    case WM_INITDIALOG: FillDirList(hDlg); return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDC_DIROK: EndDialog(hDlg, 0); return TRUE;
        case IDCANCEL: EndDialog(hDlg, 1); return TRUE;
        // Opens the selected entry and keeps the dialog running; IDC_DIROK is what accepts the
        // directory.
        case IDOK:
          OpenDirEntry(list);
          SendMessage(list, LB_RESETCONTENT, 0, 0);
          FillDirList(hDlg);
          return TRUE;
        case IDC_DIRLIST:
          if (HIWORD(lParam) == LBN_DBLCLK) {
            OpenDirEntry(list);
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            FillDirList(hDlg);
          }
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

short ChooseDirectory(HWND owner, HWND list, short mode, LPSTR path) {
  if (mode == DIR_PATHMODE) {
    int length;

    ListingAttributes = 0xC010;
    CopyText(ChooserDir, sizeof ChooserDir, path);
    if (ChooserDir[0] == '\0' && !_getcwd(ChooserDir, sizeof ChooserDir)) ChooserDir[0] = '\0';
    if (!EndsWithBackslash(ChooserDir)) AppendText(ChooserDir, sizeof ChooserDir, "\\");
    // Cancelling returns 1 and leaves the caller's path untouched.
    if (RunModalDialog("D_DIRGET", owner, DIALOGDIRGETPROC) == 1) return 1;
    length = (int)std::strlen(ChooserDir);
    if (length > 0) ChooserDir[length - 1] = '\0';
    // The caller's buffer must hold 256 bytes.
    CopyText(path, 256, ChooserDir);
    return 0;
  }

  const LRESULT k = SendMessage(list, LB_GETCURSEL, 0, 0);
  ListingAttributes = 0x8010;
  SendMessage(list, LB_GETTEXT, (WPARAM)k, (LPARAM)ChooserDir);
  // The line is replaced by deleting and inserting at the same index, then selected again.
  // Cancelling deselects it, and this mode returns 0 either way.
  if (RunModalDialog("D_DIRGET", owner, DIALOGDIRGETPROC) == 0) {
    SendMessage(list, LB_DELETESTRING, (WPARAM)k, 0);
    SendMessage(list, LB_INSERTSTRING, (WPARAM)k, (LPARAM)ChooserDir);
    SendMessage(list, LB_SETSEL, TRUE, k);
  } else {
    SendMessage(list, LB_SETSEL, FALSE, k);
  }
  return 0;
}
