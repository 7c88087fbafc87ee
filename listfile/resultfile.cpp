// The result file. Lines end with CR LF; a line is read into a 256-byte
// buffer (the rest of a longer one is the next line), and numbers are the
// low 16 bits of a signed decimal text.
#include "listfile/resultfile.h"

#include <cstring>

#include "app/globals.h"
#include "app/layout.h"
#include "app/mainwnd.h"
#include "app/winmain.h"
#include "listfile/datafile.h"
#include "listfile/filedlg.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

static const char Version11[] = "Tamrod Ver1.1";
static const char Version10[] = "Tamrod Ver1.0";

static void SetResultCaption(HWND hwnd) {
  FormatText(LineBuffer, sizeof LineBuffer, "Tamrod : (%s) (%s)", SearchPattern, CurrentResultName);
  SetWindowText(hwnd, LineBuffer);
}

static void WriteLine(HFILE file, LPCSTR text) {
  _lwrite(file, text, (UINT)std::strlen(text));
  _lwrite(file, "\r\n", 2);
}

static void WriteNumber(HFILE file, short value) {
  char text[16];
  FormatText(text, sizeof text, "%d\r\n", value);
  _lwrite(file, text, (UINT)std::strlen(text));
}

static void WriteHead(HFILE file) {
  char order[16];
  int slot, i;

  WriteLine(file, Version11);
  WriteLine(file, SearchPattern);
  FormatText(order, sizeof order, "%d", ResultOrder);
  WriteLine(file, order);
  for (i = 0; i < 10; i++) WriteLine(file, "");
  for (slot = 0; slot < 3; slot++) {
    const AppSlot* s = &AppSlots[slot];
    WriteLine(file, s->commandLine);
    WriteLine(file, s->workDir);
    WriteLine(file, s->iconFile);
    WriteNumber(file, s->iconIndex);
    WriteNumber(file, s->showCmd);
    WriteNumber(file, s->joinFiles);
    WriteLine(file, "");
    WriteLine(file, "");
  }
}

short SaveResultFile(HWND hwnd, short mode) {
  HWND list = ChildControlTable[6].window;
  char dir[256];
  OFSTRUCT of;
  HFILE file;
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
  file = OpenFile(CurrentResultPath, &of, OF_CREATE | OF_WRITE);
  if (file == HFILE_ERROR) {
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  WriteHead(file);
  count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  if (count == 0) {
    _lclose(file);
    return 0;
  }
  for (i = 0; i < count; i++) {
    SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)LineBuffer);
    WriteLine(file, LineBuffer);
  }
  _lclose(file);
  ListModified = 0;
  HistoryShown = 0;
  SetResultCaption(hwnd);
  RecordSavedPath(CurrentResultPath);
  return 0;
}

// One line without its line end into `line` (256 bytes); FALSE at the end.
static BOOL ReadLine(DOSFILE* in, LPSTR line) {
  if (!dos_fgets(line, 256, in)) return FALSE;
  TrimNewline(line);
  return TRUE;
}

// Blanks and tabs, one sign, digits up to the first other byte; the low 16 bits.
static short LineNumber(LPCSTR line) {
  long value = 0;
  BOOL negative = FALSE;

  while (*line == ' ' || *line == '\t') line++;
  if (*line == '+' || *line == '-') negative = *line++ == '-';
  while (*line >= '0' && *line <= '9') value = (value * 10 + (*line++ - '0')) & 0xFFFFF;
  return (short)(negative ? -value : value);
}

static BOOL ReadNumber(DOSFILE* in, short* value) {
  char line[256];
  if (!ReadLine(in, line)) return FALSE;
  *value = LineNumber(line);
  return TRUE;
}

static void SetOrder(HWND hwnd, short order) {
  if (order == ResultOrder) return;
  ResultOrder = order;
  UpdateSortMenuChecks(hwnd);
}

// Version 1.1 from line 3 up to the result lines; FALSE at a missing line.
static BOOL ReadVersion11(HWND hwnd, DOSFILE* in) {
  char line[256];
  short order;
  int slot, i;

  if (!ReadNumber(in, &order)) return FALSE;
  SetOrder(hwnd, order);
  for (i = 0; i < 10; i++) {
    if (!ReadLine(in, line)) return FALSE;
  }
  for (slot = 0; slot < 3; slot++) {
    AppSlot* s = &AppSlots[slot];
    std::memset(s, 0, sizeof *s);
    if (!ReadLine(in, s->commandLine) || !ReadLine(in, s->workDir) || !ReadLine(in, s->iconFile) ||
        !ReadNumber(in, &s->iconIndex) || !ReadNumber(in, &s->showCmd) || !ReadNumber(in, &s->joinFiles)) {
      return FALSE;
    }
    ReadLine(in, line);  // two reserved lines; missing, they leave no result lines
    ReadLine(in, line);
  }
  return TRUE;
}

// Version 1.0: one command line a slot, the lines in path form.
static BOOL ReadVersion10(HWND hwnd, DOSFILE* in) {
  char name[256];
  int slot;

  for (slot = 0; slot < 3; slot++) {
    AppSlot* s = &AppSlots[slot];
    std::memset(s, 0, sizeof *s);
    if (!ReadLine(in, s->commandLine)) return FALSE;
    if (s->commandLine[0] == '\0' || s->commandLine[0] == ' ') continue;
    SplitPath(s->commandLine, name, s->workDir);
    CopyText(s->iconFile, sizeof s->iconFile, s->commandLine);
    s->showCmd = SW_SHOWNORMAL;
  }
  SetOrder(hwnd, 1);
  return TRUE;
}

static short ReadResultFile(HWND hwnd) {
  HWND list = ChildControlTable[6].window;
  char line[256];
  BOOL read;
  DOSFILE* in = dos_fopen(CurrentResultPath, "r");

  if (!in) {
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  if (!ReadLine(in, line)) {
    dos_fclose(in);
    return 1;
  }
  const BOOL v11 = std::strcmp(line, Version11) == 0;
  if (!v11 && std::strcmp(line, Version10) != 0) {
    ShowMessage(hwnd, IDS_NOTRESULTFILE, "Tamrod");
    dos_fclose(in);
    return 1;
  }
  if (!ReadLine(in, SearchPattern)) {
    dos_fclose(in);
    return 1;
  }
  SetResultCaption(hwnd);
  read = v11 ? ReadVersion11(hwnd, in) : ReadVersion10(hwnd, in);
  if (!read) {
    dos_fclose(in);
    return 1;
  }
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  while (ReadLine(in, line)) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)line);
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
    const short failed = chosen ? ReadResultFile(hwnd) : 0;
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
