// The two commands on the selected lines. The positions are fetched in
// ascending order and worked through from the last, so that each still
// names its item when its turn comes.
#include "listfile/remove.h"

#include "app/globals.h"
#include "app/layout.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "win16/dos.h"
#include "win16/kernel.h"

// Each selected line from the last to the first: its file deleted first
// when `deleteFiles` says so (whether that works is not looked at), then
// the line. 0 when done, 1 after a message.
static short RemoveLines(HWND hwnd, HWND list, BOOL deleteFiles) {
  OFSTRUCT of;
  HGLOBAL block;
  LONG i;
  const LONG count = (LONG)SendMessage(list, LB_GETSELCOUNT, 0, 0);

  if (count <= 0) {
    ShowMessage(hwnd, IDS_NOSELECTION, "Tamrod");
    return 1;
  }
  block = GetSelectedPositions(list, count);
  if (!block) {
    ShowMessage(hwnd, IDS_NOMEMORY, "Tamrod");
    return 1;
  }
  int* positions = (int*)GlobalLock(block);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  for (i = count - 1; i >= 0; i--) {
    if (deleteFiles) {
      SendMessage(list, LB_GETTEXT, (WPARAM)positions[i], (LPARAM)LineBuffer);
      if (ResultOrder != 1) ResultLineToPath(LineBuffer);
      OpenFile(LineBuffer, &of, OF_DELETE);
    }
    SendMessage(list, LB_DELETESTRING, (WPARAM)positions[i], 0);
    ListModified = 1;
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  GlobalUnlock(block);
  GlobalFree(block);
  FitListToLines(hwnd, (int)SendMessage(list, LB_GETCOUNT, 0, 0));
  return 0;
}

short RemoveSelectedEntries(HWND hwnd) { return RemoveLines(hwnd, ResultList(), FALSE); }

short DeleteSelectedFiles(HWND hwnd, HWND list) {
  LoadString(ProgramInstance, IDS_CONFIRMDELETE, MessageText, sizeof MessageText);
  if (MessageBox(hwnd, MessageText, "ファイル削除", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return 0;
  return RemoveLines(hwnd, list, TRUE);
}
