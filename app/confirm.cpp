// The save question before a changed list is replaced or the program ends,
// and the start of a further instance for a new search.
#include "app/globals.h"
#include "app/confirm.h"
#include "app/modal.h"
#include "listfile/resultfile.h"
#include "res/resource.h"
#include "search/textutil.h"
#include "win16/kernel.h"

short ConfirmSaveChanges(HWND hwnd) {
  if (ListModified == 0 || HistoryShown == 1) return 0;
  LoadString(ProgramInstance, IDS_SAVECHANGES, MessageText, sizeof MessageText);
  switch (MessageBox(hwnd, MessageText, "Tamrod", MB_YESNOCANCEL | MB_ICONINFORMATION)) {
    case IDYES:
      // A save that failed (and said so) keeps the list: going on would lose it.
      // A save whose name dialog was cancelled goes on, as the user chose.
      return SaveResultFile(hwnd, CurrentResultPath[0] != '\0' ? 1 : 0) != 0 ? 1 : 0;
    case IDNO: return 0;
  }
  return 1;
}

// A start that fails says so: the user asked for a window and would
// otherwise wait for one that never comes.
void StartNewSearchInstance(void) {
  char command[256];
  UINT started;

  FormatText(command, sizeof command, "%s /I", ModulePath);
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_WAIT)));
  started = WinExec(command, SW_SHOWNORMAL);
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_ARROW)));
  if (started < 32) ShowMessage(MainWindow, IDS_STARTFAILED, "Tamrod");
}
