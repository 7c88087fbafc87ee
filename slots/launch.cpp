// Opening and launching files. WinExec is never waited for. A command line
// that would not fit into the program's 255 bytes is not started: a cut
// one would name another file. A line of the list reaches WinExec only when
// it is a well-formed DOS path: a line with a blank in it, read from a
// crafted result file, would otherwise start a program of its own choice
// or hand the slot's program arguments nobody meant.
#include "slots/launch.h"

#include <cstring>

#include "app/globals.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "slots/register.h"
#include "slots/slotbutton.h"
#include "slots/trust.h"
#include "win16/dos.h"
#include "win16/kernel.h"
#include "win16/shell.h"

BOOL IsExecutableName(LPCSTR path) {
  // A dot is never a double-byte character's trail byte: a search from the end is safe.
  LPCSTR dot = std::strrchr(path, '.');
  if (!dot) return FALSE;
  return std::strcmp(dot + 1, "EXE") == 0 || std::strcmp(dot + 1, "COM") == 0 || std::strcmp(dot + 1, "BAT") == 0;
}

// `first`, a blank, `second` into the 256-byte `line`; FALSE when it would not fit.
static BOOL JoinCommand(LPSTR line, LPCSTR first, LPCSTR second) {
  if (std::strlen(first) + 1 + std::strlen(second) > 255) return FALSE;
  FormatText(line, 256, "%s %s", first, second);
  return TRUE;
}

// The text of list item `index` as its file's full path, in LineBuffer.
static void ItemPath(HWND list, int index) {
  SendMessage(list, LB_GETTEXT, (WPARAM)index, (LPARAM)LineBuffer);
  if (ResultOrder != 1) ResultLineToPath(LineBuffer);
}

// Message 314 with the start's error number.
static void ShowStartFailure(HWND owner, UINT result) {
  LoadString(ProgramInstance, IDS_STARTFAILED, MessageText, sizeof MessageText);
  FormatText(LineBuffer, sizeof LineBuffer, "%s ERRCODE : %d", MessageText, (int)result);
  MessageBox(owner, LineBuffer, "Tamrod", MB_OK | MB_ICONINFORMATION);
}

// The error number of a start that is refused: no such file (no DOS file has that name).
static const UINT NoSuchFile = 2;

short OpenCurrentItem(HWND hwnd, HWND list) {
  char dir[256], name[256], program[256], command[256];
  const LRESULT current = SendMessage(list, LB_GETCURSEL, 0, 0);

  if (current == LB_ERR) return 0;  // an empty list has nothing to open
  ItemPath(list, (int)current);
  if (!IsWellFormedPath(LineBuffer)) {
    ShowStartFailure(hwnd, NoSuchFile);
    return 0;
  }
  SplitPath(LineBuffer, name, dir);
  if (IsExecutableName(LineBuffer)) {
    CopyText(command, sizeof command, LineBuffer);
  } else if (FindExecutable(name, dir, program, sizeof program) <= 32) {
    LaunchSlot(hwnd, 0, LineBuffer);
    return 1;
  } else if (!JoinCommand(command, program, LineBuffer)) {
    return 0;
  }
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_WAIT)));
  WinExec(command, SW_SHOWNORMAL);
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_ARROW)));
  return 0;
}

short LaunchSlot(HWND owner, int slot, LPCSTR arguments) {
  const AppSlot* s = &AppSlots[slot];
  char command[256];
  unsigned drives;
  UINT result = 0;

  if (s->commandLine[0] == '\0') {
    ShowMessage(owner, IDS_NOSLOTPROGRAM, "Tamrod");
    return 1;
  }
  if (!ConfirmSlot(owner, slot)) return 1;
  const BOOL fits = JoinCommand(command, s->commandLine, arguments);
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_WAIT)));
  if (s->workDir[0] != '\0' && s->workDir[0] != ' ') {
    // The letter's code minus 64 is the drive (A is 1); the change stays.
    _dos_setdrive((unsigned)((BYTE)s->workDir[0] - 64), &drives);
    _chdir(s->workDir);
  }
  if (fits) result = WinExec(command, (UINT)s->showCmd);
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_ARROW)));
  if (result >= 32) return 0;
  ShowStartFailure(owner, result);
  return 1;
}

// Each selected file started on its own; stops at the first failure. A
// line that is no path is passed over; when no line was one, nothing starts.
static void LaunchEach(HWND hwnd, HWND list, int slot, const int* positions, LONG count) {
  LONG i, started = 0;

  for (i = 0; i < count; i++) {
    ItemPath(list, positions[i]);
    if (!IsWellFormedPath(LineBuffer)) continue;
    started++;
    if (LaunchSlot(hwnd, slot, LineBuffer) != 0) return;
  }
  if (started == 0) ShowStartFailure(hwnd, NoSuchFile);
}

// All selected files that fit on one command line, in one start; lines that
// are no paths are passed over, and when no line was one, nothing starts.
static void LaunchJoined(HWND hwnd, HWND list, int slot, const int* positions, LONG count) {
  char joined[256];
  const size_t commandLength = std::strlen(AppSlots[slot].commandLine);
  LONG i;

  LONG taken = 0;

  joined[0] = '\0';
  for (i = 0; i < count; i++) {
    ItemPath(list, positions[i]);
    if (!IsWellFormedPath(LineBuffer)) continue;
    taken++;
    if (std::strlen(joined) + std::strlen(LineBuffer) + commandLength + 2 >= 256) break;
    AppendText(joined, sizeof joined, LineBuffer);
    AppendText(joined, sizeof joined, " ");
  }
  if (taken == 0) {
    ShowStartFailure(hwnd, NoSuchFile);
    return;
  }
  LaunchSlot(hwnd, slot, joined);
}

short UseSlot(HWND hwnd, int slot, BOOL launch) {
  HWND list = ResultList();
  HGLOBAL block;
  LONG count;

  if (AppSlots[slot].commandLine[0] == '\0' || !launch) {
    RegisterSlot(hwnd, slot);
    RefreshSlotIcon(slot);
    return 0;
  }
  count = (LONG)SendMessage(list, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) {
    LaunchSlot(hwnd, slot, "");
    return 1;
  }
  block = GetSelectedPositions(list, count);
  if (!block) {
    ShowMessage(hwnd, IDS_NOMEMORY, "Tamrod");
    return 1;
  }
  int* positions = (int*)GlobalLock(block);
  if (AppSlots[slot].joinFiles == 0) {
    LaunchEach(hwnd, list, slot, positions, count);
  } else {
    LaunchJoined(hwnd, list, slot, positions, count);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return 0;
}
