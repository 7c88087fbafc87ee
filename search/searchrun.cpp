// The search run. It holds the program's only thread from its start to its
// end inside one command of the progress dialog: nothing else runs, and
// the only sign of life is the text it sets into two static controls.
#include "search/searchrun.h"

#include <cstring>

#include "app/globals.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "res/resource.h"
#include "search/matcher.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

// The run's own state, valid during one run.
static HWND RunOwner;
static HWND RunList;
static HWND RunPathControl;
static HWND RunCountControl;
static char RunPattern[256];
static char RunStartDir[256];
static char DriveDir[256];
static char ChildPath[256];
static char RunLine[256];

#define NAME_RECORD 13  // one 8.3 name and its NUL

// `dir` + a backslash unless it ends with one + `name` into `out`; FALSE
// when the whole would not fit into 255 bytes.
static BOOL JoinPath(LPSTR out, LPCSTR dir, LPCSTR name) {
  const size_t dirLength = std::strlen(dir);
  const BOOL rooted = EndsWithBackslash(dir);
  if (dirLength + (rooted ? 0 : 1) + std::strlen(name) > 255) return FALSE;
  CopyText(out, 256, dir);
  if (!rooted) AppendText(out, 256, "\\");
  AppendText(out, 256, name);
  return TRUE;
}

static void ShowCount(void) {
  char count[16];
  FormatText(count, sizeof count, "%ld", (long)FoundCount);
  SetWindowText(RunCountControl, count);
}

// The files of the listing are matched and added; the directories that
// will be entered are collected in `subdirs` (13-byte records). The block
// grows by doubling: a folder of 100,000 folders is not 100,000 moves.
static short ListDirectory(LPCSTR copy, HGLOBAL* subdirs, DWORD* subdirCount) {
  find_t entry;
  BOOL first = TRUE;
  BOOL countShown = FALSE;
  DWORD room = 0;

  // Names and kinds are enough to walk; only a match is looked at (its size),
  // most while the listing is read ahead.
  if (_dos_findfirstex("*.*", _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_NAMESONLY, RunPattern, &entry) != 0) {
    return 0;
  }
  do {
    if (entry.attrib == _A_SUBDIR) {
      if (*subdirCount == room) {
        room = room ? room * 2 : 16;
        HGLOBAL grown = *subdirs ? GlobalReAlloc(*subdirs, room * NAME_RECORD, GMEM_MOVEABLE)
                                 : GlobalAlloc(GMEM_MOVEABLE, room * NAME_RECORD);
        if (!grown) {
          ShowMessage(RunOwner, IDS_NOMEMORY, "ファイル検索");
          return 1;
        }
        *subdirs = grown;
      }
      char* records = (char*)GlobalLock(*subdirs);
      std::memcpy(records + *subdirCount * NAME_RECORD, entry.name, NAME_RECORD);
      GlobalUnlock(*subdirs);
      (*subdirCount)++;
    } else if (MatchFileName(RunPattern, entry.name) == 0 && JoinPath(RunLine, copy, entry.name) &&
               _dos_findstatus(&entry) == 0) {
      FoundCount++;
      FoundBytes += entry.size;
      if (!first && !FastMode && !countShown) {
        ShowCount();
        countShown = TRUE;
      }
      SendMessage(RunList, LB_ADDSTRING, 0, (LPARAM)RunLine);
    }
    first = FALSE;
  } while (_dos_findnext(&entry) == 0);
  return 0;
}

short WalkDirectory(LPCSTR dir) {
  HLOCAL pathBlock;
  HGLOBAL subdirs = NULL;
  DWORD subdirCount = 0;
  DWORD i;
  short stop;

  if (!FastMode) SetWindowText(RunPathControl, dir);
  if (_chdir(dir) != 0) return 0;
  const int copySize = (int)std::strlen(dir) + 1;
  pathBlock = LocalAlloc(LMEM_MOVEABLE, (UINT)copySize);
  if (!pathBlock) {
    ShowMessage(RunOwner, IDS_NOMEMORY, "ファイル検索");
    return 1;
  }
  char* copy = (char*)LocalLock(pathBlock);
  CopyText(copy, copySize, dir);

  stop = ListDirectory(copy, &subdirs, &subdirCount);
  for (i = 0; !stop && i < subdirCount; i++) {
    char name[NAME_RECORD];
    const char* records = (const char*)GlobalLock(subdirs);
    std::memcpy(name, records + i * NAME_RECORD, NAME_RECORD);
    GlobalUnlock(subdirs);
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!JoinPath(ChildPath, copy, name)) continue;  // a path too long for the program is not entered
    stop = WalkDirectory(ChildPath);
  }

  LocalUnlock(pathBlock);
  LocalFree(pathBlock);
  if (subdirs) GlobalFree(subdirs);
  return stop;
}

short SearchDrives(const BYTE* marks) {
  unsigned startDrive, drive, drives;
  int d;

  _dos_getdrive(&startDrive);
  char* block = (char*)GlobalLock(StartDirBlock);
  for (d = 0; d < 26; d++) {
    if (marks[d] != 1) continue;
    _dos_setdrive((unsigned)(d + 1), &drives);
    _dos_getdrive(&drive);
    if (drive != (unsigned)(d + 1)) {
      ShowMessage(RunOwner, IDS_BADDRIVE, "ファイル検索");
      GlobalUnlock(StartDirBlock);
      _dos_setdrive(startDrive, &drives);
      return 1;
    }
    if (!_getcwd(DriveDir, sizeof DriveDir)) continue;
    CopyText(ChildPath, sizeof ChildPath, block ? block + d * 256 : "");
    const size_t length = std::strlen(ChildPath);
    if (length > 3 && EndsWithBackslash(ChildPath)) ChildPath[length - 1] = '\0';
    WalkDirectory(ChildPath);
    _chdir(DriveDir);
  }
  GlobalUnlock(StartDirBlock);
  _dos_setdrive(startDrive, &drives);
  return 0;
}

short RunSearch(HWND owner, HWND list, LPCSTR pattern, const BYTE* marks, HWND pathControl, HWND countControl) {
  RunOwner = owner;
  RunList = list;
  RunPathControl = pathControl;
  RunCountControl = countControl;
  FoundCount = 0;
  FoundBytes = 0;
  CopyText(RunPattern, sizeof RunPattern, pattern);
  UppercasePattern(RunPattern);
  if (!_getcwd(RunStartDir, sizeof RunStartDir)) RunStartDir[0] = '\0';
  if (FastMode) SetWindowText(RunPathControl, "検索中です。");
  SendMessage(RunList, WM_SETREDRAW, FALSE, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS);
  SearchDrives(marks);
  SetErrorMode(0);
  SendMessage(RunList, WM_SETREDRAW, TRUE, 0);
  if (RunStartDir[0]) _chdir(RunStartDir);

  if (FoundCount != 0) {
    FormatText(RunLine, sizeof RunLine, "ファイルは見つかりました。ｻｲｽﾞ[%.1fKB]", (double)FoundBytes / 1024.0);
    SetWindowText(RunPathControl, RunLine);
    ShowCount();
  } else {
    SetWindowText(RunPathControl, "ファイルは見つかりませんでした。");
  }
  return 0;
}

// The dialog is made one pixel larger each way and centred on the screen;
// the size message that this causes starts the run.
static void PlaceProgressDialog(HWND hDlg) {
  RECT r;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

  GetWindowRect(hDlg, &r);
  MoveWindow(hDlg, (screenWidth - (r.right - r.left) - 1) / 2, (screenHeight - (r.bottom - r.top) - 1) / 2,
             r.right - r.left + 1, r.bottom - r.top + 1, TRUE);
}

static void RunFromDialog(HWND hDlg) {
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_WAIT)));
  RunSearch(hDlg, ResultList(), SearchPattern, DriveMarks, GetDlgItem(hDlg, IDC_RUNPATH),
            GetDlgItem(hDlg, IDC_RUNCOUNT));
  SetDlgItemText(hDlg, IDC_RUNLABEL, "検索終了");
  SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_ARROW)));
  ShowWindow(GetDlgItem(hDlg, IDOK), SW_SHOWNORMAL);
  ListModified = 1;
  HistoryShown = 0;
}

BOOL CALLBACK DIALOGKESAKUCYU(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      PlaceProgressDialog(hDlg);
      // In fast mode the text stands for the whole run: part of the
      // dialog's first picture, which is all the run will show.
      if (FastMode) SetDlgItemText(hDlg, IDC_RUNPATH, "検索中です。");
      return TRUE;
    case WM_SIZE: PostMessage(hDlg, WM_COMMAND, IDM_RUNSEARCH, 0); return FALSE;
    case WM_COMMAND:
      if (wParam == IDM_RUNSEARCH) {
        RunFromDialog(hDlg);
        return TRUE;
      }
      if (wParam == IDOK) {
        EndDialog(hDlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

void ShowSearchProgress(HWND owner) { RunModalDialog("D_KENSAKUCYU", owner, DIALOGKESAKUCYU); }
