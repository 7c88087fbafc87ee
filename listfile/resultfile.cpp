// The result file: saving it, and opening it with what resultread.cpp reads.
#include "listfile/resultfile.h"

#include <cstring>

#include "app/globals.h"
#include "app/layout.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "listfile/datafile.h"
#include "listfile/filedlg.h"
#include "listfile/resultread.h"
#include "slots/trust.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

// Each write reports whether it reached the file. One write a line: the
// text (at most 255 bytes) and its line end.
static BOOL WriteLine(DOSFILE* file, LPCSTR text) {
  char line[258];

  CopyText(line, sizeof line, text);
  AppendText(line, sizeof line, "\n");
  return dos_fputs(line, file) == 0;
}

static BOOL WriteNumber(DOSFILE* file, short value) {
  char text[16];
  FormatText(text, sizeof text, "%d", value);
  return WriteLine(file, text);
}

static BOOL WriteHead(DOSFILE* file) {
  char order[16];
  BOOL ok;
  int slot, i;

  ok = WriteLine(file, ResultFileVersion11) && WriteLine(file, SearchPattern);
  FormatText(order, sizeof order, "%d", ResultOrder);
  ok = ok && WriteLine(file, order);
  for (i = 0; i < 10; i++) ok = ok && WriteLine(file, "");
  for (slot = 0; slot < 3; slot++) {
    const AppSlot* s = &AppSlots[slot];
    ok = ok && WriteLine(file, s->commandLine) && WriteLine(file, s->workDir) && WriteLine(file, s->iconFile) &&
         WriteNumber(file, s->iconIndex) && WriteNumber(file, s->showCmd) && WriteNumber(file, s->joinFiles) &&
         WriteLine(file, "") && WriteLine(file, "");
  }
  return ok;
}

// The file is written whole beside the old one, which it replaces only when
// every line got there: a full disk or a failed write leaves the old file,
// and the list stays unsaved.
short SaveResultFile(HWND hwnd, short mode) {
  HWND list = ResultList();
  char dir[256];
  DOSFILE* file;
  BOOL written;
  int count, i;

  if (mode == 0) {
    LPCSTR initialDir = NULL;
    if (CurrentResultPath[0]) {
      SplitPath(CurrentResultPath, CurrentResultName, dir);
      initialDir = dir;
    } else {
      std::memset(CurrentResultPath, 0, sizeof CurrentResultPath);
      std::memset(CurrentResultName, 0, sizeof CurrentResultName);
    }
    if (!ShowSaveFileDialog(ProgramInstance, hwnd, IDS_SAVETITLE, IDS_SAVEFILTER, CurrentResultPath, CurrentResultName,
                            initialDir)) {
      return 0;
    }
  } else if (CurrentResultPath[0] == '\0') {
    MessageBeep(MB_ICONHAND);
    ShowMessage(hwnd, IDS_NOFILENAME, "Tamrod");
    return 1;
  }
  file = dos_freplace(CurrentResultPath);
  if (!file) {
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  written = WriteHead(file);
  count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  for (i = 0; written && i < count; i++) {
    SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)LineBuffer);
    written = WriteLine(file, LineBuffer);
  }
  if (!written) {
    dos_fclose(file);
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  if (dos_fcommit(file) != 0) {
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  if (count == 0) return 0;
  ListModified = 0;
  HistoryShown = 0;
  ShowResultCaption(hwnd);
  RecordSavedPath(CurrentResultPath);
  RecordTrustedSlots();
  return 0;
}

// Reads the file CurrentResultPath names. Its head is read whole before
// anything is shown; a file that is not one, or is cut short in its head,
// leaves the list, the order, the slots and the caption as they were.
static short ReadResultFile(HWND hwnd) {
  HWND list = ResultList();
  static ResultHead head;  // three slot records: too large for the stack of a 16-bit program
  char line[256];
  short found;
  DOSFILE* in = dos_fopen(CurrentResultPath, "r");

  if (!in) {
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  found = ReadResultHead(in, &head);
  if (found != HEAD_READ) {
    if (found == HEAD_NOT_RESULT_FILE) ShowMessage(hwnd, IDS_NOTRESULTFILE, "Tamrod");
    dos_fclose(in);
    return 1;
  }
  CopyText(SearchPattern, sizeof SearchPattern, head.pattern);
  ShowResultCaption(hwnd);
  if (head.order != ResultOrder) {
    ResultOrder = head.order;
    UpdateSortMenuChecks(hwnd);
  }
  std::memcpy(AppSlots, head.slots, sizeof head.slots);
  MarkSlotsFromFile(CurrentResultPath);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  while (ReadResultLine(in, line)) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)line);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  dos_fclose(in);
  RefreshSlotButtons(-1);
  FitListToLines(hwnd, (int)SendMessage(list, LB_GETCOUNT, 0, 0));
  ListModified = 0;
  HistoryShown = 0;
  return 0;
}

short OpenResultFile(HWND hwnd, short mode) {
  char keptPath[256], keptName[256];

  if (mode == 0) {
    CopyText(keptPath, sizeof keptPath, CurrentResultPath);
    CopyText(keptName, sizeof keptName, CurrentResultName);
    const BOOL chosen =
        ShowOpenFileDialog(ProgramInstance, hwnd, IDS_OPENTITLE, IDS_OPENFILTER, CurrentResultPath, CurrentResultName);
    short failed = 0;
    if (chosen) failed = ReadResultFile(hwnd);
    if (!chosen || failed) {
      // A file that did not load never becomes the current result file.
      CopyText(CurrentResultPath, sizeof CurrentResultPath, keptPath);
      CopyText(CurrentResultName, sizeof CurrentResultName, keptName);
    }
    return failed;
  }
  if (CurrentResultPath[0] == '\0') return 1;
  return ReadResultFile(hwnd);
}
