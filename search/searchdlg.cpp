// The search criteria dialog. What it shows comes back at its next opening:
// the criteria live in globals for the instance's life.
#include "search/searchdlg.h"

#include <cstring>

#include "app/globals.h"
#include "app/layout.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "res/resource.h"
#include "search/dirget.h"
#include "search/resultline.h"
#include "search/searchrun.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

// Collects a name pattern and a set of drives with start directories, then runs the search over
// them. Opening the dialog probes the drives into DriveMarks and adds a list row for each
// available one, with EntryDrive tying row to drive. OK checks the input, turns the selected rows
// into marks, stores the row texts in StartDirBlock, prepares the result list and only then starts
// the search. DriveMarks changes meaning on the way: drive types while the rows are built, plain 0
// or 1 once OK has marked the selection.
#define SLOT_SIZE 256

// The drive each entry of the drive list stands for, from position 1 on.
static int EntryDrive[27];
// Also the last used index of EntryDrive: index 0 stays unused because row 0 is the entry for all
// drives, hence 27 places for 26 drives.
static int EntryCount;

short CheckPattern(HWND hDlg, LPCSTR pattern) {
  if (pattern[0] == '\0' || pattern[0] == ' ') {
    ShowMessage(hDlg, IDS_BADPATTERN, "Tamrod");
    return 1;
  }
  return 0;
}

void ProbeDrives(void) {
  int d;

  for (d = 0; d < 26; d++) {
    const UINT type = GetDriveType(d);
    DriveMarks[d] = (BYTE)((type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_REMOTE) ? type : 0);
  }
}

// The drive the entry at list position `position` (from 1) stands for, or -1.
static int DriveOfEntry(int position) { return (position >= 1 && position <= EntryCount) ? EntryDrive[position] : -1; }

void MarkSelectedDrives(const int* entries, LONG count) {
  BYTE marks[26];
  LONG i;
  int d;

  for (i = 0; i < count; i++) {
    if (entries[i] == 0) {
      // Row 0 overrides the other selections. Any non-zero drive type becomes 1, because
      // SearchDrives walks only drives whose mark is exactly 1.
      for (d = 0; d < 26; d++) DriveMarks[d] = (BYTE)(DriveMarks[d] != 0 ? 1 : 0);
      return;
    }
  }
  for (d = 0; d < 26; d++) marks[d] = 0;
  for (i = 0; i < count; i++) {
    d = DriveOfEntry(entries[i]);
    if (d >= 0) marks[d] = 1;
  }
  for (d = 0; d < 26; d++) DriveMarks[d] = marks[d];
}

short StoreDriveEntries(HWND hDlg, HWND list) {
  int k;
  const int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);

  if (!StartDirBlock) {
    // Allocated once and kept. The zeroed slots let FillDriveList recognise a drive without a
    // stored directory and show its root instead.
    StartDirBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 26 * SLOT_SIZE);
    if (!StartDirBlock) {
      ShowMessage(hDlg, IDS_NOMEMORY, "ファイル検索");
      return 1;
    }
  }
  char* block = (char*)GlobalLock(StartDirBlock);
  for (k = 1; k < count; k++) {
    int d = DriveOfEntry(k);
    if (d < 0) continue;
    SendMessage(list, LB_GETTEXT, (WPARAM)k, (LPARAM)LineBuffer);
    // Unselected rows are stored too. The slot goes by drive, not by row: C: has d = 2 and starts
    // at byte 512, wherever it stands in the list.
    CopyText(block + d * SLOT_SIZE, SLOT_SIZE, LineBuffer);
  }
  GlobalUnlock(StartDirBlock);
  return 0;
}

// "全ドライブ", then one entry for each available drive in letter order.
static void FillDriveList(HWND list) {
  int d;
  char entry[SLOT_SIZE];

  EntryCount = 0;
  SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "全ドライブ");
  const char* block = StartDirBlock ? (const char*)GlobalLock(StartDirBlock) : NULL;
  for (d = 0; d < 26; d++) {
    if (DriveMarks[d] == 0) continue;
    if (block && block[d * SLOT_SIZE] != '\0') {
      CopyText(entry, sizeof entry, block + d * SLOT_SIZE);
    } else {
      FormatText(entry, sizeof entry, "%c:\\", 'A' + d);
    }
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)entry);
    // Row and index agree only while the list keeps its rows in the order of adding.
    EntryDrive[++EntryCount] = d;
  }
  if (block) GlobalUnlock(StartDirBlock);
}

static BOOL OnInitDialog(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_DRIVELIST);
  LONG i;

  SendDlgItemMessage(hDlg, IDC_PATTERN, EM_LIMITTEXT, 12, 0);
  SetDlgItemText(hDlg, IDC_PATTERN, SearchPattern);
  ProbeDrives();
  FillDriveList(list);
  for (i = 0; i < SelectedCount; i++) SendMessage(list, LB_SETSEL, TRUE, SelectedEntries[i]);
  CheckDlgButton(hDlg, IDC_KEEPLIST, KeepList == 1 ? 1 : 0);
  CheckDlgButton(hDlg, IDC_CLEARLIST, KeepList == 1 ? 0 : 1);
  CheckDlgButton(hDlg, IDC_FASTMODE, FastMode == 1 ? 1 : 0);
  return TRUE;
}

// The kept lines in path form, so that the whole list is in one form, and
// in path order, once the new hits are added. The lines are taken out into
// one block and added back, since the list sorts what is added.
static short KeptLinesToPaths(HWND hDlg, HWND list) {
  const int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  DWORD size = 1, at = 0;
  HGLOBAL lines;
  int i;

  // Each line needs its NUL, and the initial 1 keeps the request above zero for an empty list:
  // lines of 5 and 7 bytes give 1 + 6 + 8 = 15.
  for (i = 0; i < count; i++) size += (DWORD)SendMessage(list, LB_GETTEXTLEN, (WPARAM)i, 0) + 1;
  lines = GlobalAlloc(GMEM_MOVEABLE, size);
  // A failure leaves here before the list is emptied, so the kept lines survive.
  if (!lines) {
    ShowMessage(hDlg, IDS_NOMEMORY, "ファイル検索");
    return 1;
  }
  char* text = (char*)GlobalLock(lines);
  for (i = 0; i < count; i++) at += (DWORD)SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)(text + at)) + 1;
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (i = 0, at = 0; i < count; i++) {
    CopyText(LineBuffer, sizeof LineBuffer, text + at);
    at += (DWORD)std::strlen(text + at) + 1;
    ResultLineToPath(LineBuffer);
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)LineBuffer);
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  GlobalUnlock(lines);
  GlobalFree(lines);
  return 0;
}

static void OnOk(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_DRIVELIST);
  HWND results = ResultList();

  GetDlgItemText(hDlg, IDC_PATTERN, SearchPattern, sizeof SearchPattern);
  if (CheckPattern(hDlg, SearchPattern)) return;
  SelectedCount = (LONG)SendMessage(list, LB_GETSELCOUNT, 0, 0);
  // LB_ERR is negative, so a failed count is treated like an empty selection and does not stay in
  // SelectedCount, the loop bound at the next opening.
  if (SelectedCount <= 0) {
    SelectedCount = 0;
    ShowMessage(hDlg, IDS_NODRIVE, "Tamrod");
    return;
  }
  SelectedCount = (LONG)SendMessage(list, LB_GETSELITEMS, 27, (LPARAM)SelectedEntries);
  MarkSelectedDrives(SelectedEntries, SelectedCount);
  if (StoreDriveEntries(hDlg, list)) return;
  if (KeepList == 0) {
    SendMessage(results, LB_RESETCONTENT, 0, 0);
  } else if (ResultOrder == 2 && KeptLinesToPaths(hDlg, results)) {
    return;
  }
  // Returns only when the progress dialog has closed, so the search is over before this dialog
  // ends.
  ShowSearchProgress(hDlg);
  EndDialog(hDlg, 0);
}

BOOL CALLBACK DIALOGKENSAKUPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(hDlg);
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: OnOk(hDlg); return TRUE;
        case IDCANCEL: EndDialog(hDlg, 1); return TRUE;
        case IDC_DRIVELIST:
          if (HIWORD(lParam) != LBN_DBLCLK) return FALSE;
          ChooseDirectory(hDlg, GetDlgItem(hDlg, IDC_DRIVELIST), DIR_LISTMODE, NULL);
          return TRUE;
        // This and the next two cases write the globals at once, so Cancel does not undo them.
        case IDC_KEEPLIST: KeepList = 1; return TRUE;
        case IDC_CLEARLIST: KeepList = 0; return TRUE;
        case IDC_FASTMODE:
          FastMode = (short)(FastMode ? 0 : 1);
          CheckDlgButton(hDlg, IDC_FASTMODE, FastMode);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

short OpenSearchDialog(HWND hwnd) {
  HWND main = GetParent(hwnd) ? GetParent(hwnd) : hwnd;
  const int result = RunModalDialog("D_KENSAKU", hwnd, DIALOGKENSAKUPROC);
  if (result == 1) return 0;

  // A run adds lines in path form, and OnOk has converted any name-form lines it kept, so the list
  // is now marked as being in path order.
  ResultOrder = 1;
  UpdateSortMenuChecks(main);
  ShowResultCaption(main);
  FitListToLines(main, (int)SendMessage(ResultList(), LB_GETCOUNT, 0, 0));
  return 0;
}
