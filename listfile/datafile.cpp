// The program data file, TAMROD.DAT: the result files saved so far, one
// DOS path a line. It is rewritten through its twin TAMROD.TMP; the twin
// replaces it in one rename, so a failed update leaves the old file.
#include "listfile/datafile.h"

#include <cstring>

#include "app/globals.h"
#include "app/layout.h"
#include "app/resultlist.h"
#include "listfile/resultread.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

// "%s\%s": the executable's directory and `name`.
static void DataFilePath(LPCSTR name, LPSTR path) {
  char dir[256], file[256];

  SplitPath(ModulePath, file, dir);
  FormatText(path, 256, "%s\\%s", dir, name);
}

static BOOL FileExists(LPCSTR path) {
  OFSTRUCT of;
  return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

// Whether the directory lists the file, readable or not.
static BOOL FileListed(LPCSTR path) {
  find_t found;
  return _dos_findfirst(path, _A_RDONLY | _A_HIDDEN | _A_SYSTEM, &found) == 0;
}

static void UppercasePath(LPSTR path) {
  int pos = 0;

  while (path[pos]) {
    if (path[pos + 1] == '\0' || IsSingleByteAt(path, pos)) {
      if (path[pos] >= 'a' && path[pos] <= 'z') path[pos] = (char)(path[pos] - 0x20);
      pos += 1;
    } else {
      pos += 2;
    }
  }
}

// The data file is rewritten through TAMROD.TMP under TAMROD.LCK, so that
// two instances recording at once both get their entry; only a twin that
// was written, flushed and synced whole replaces it. Without the lock the
// data file is left as it is (another instance may be writing the twin),
// and so is a data file that is there but cannot be read: rewriting it
// from nothing would lose the history.
void RecordSavedPath(LPSTR path) {
  char dataPath[256], tempPath[256], lockPath[256];
  DOSFILE *in, *out;
  BOOL recorded = FALSE, written = TRUE;
  HFILE lock;

  UppercasePath(path);
  DataFilePath("TAMROD.DAT", dataPath);
  DataFilePath("TAMROD.TMP", tempPath);
  DataFilePath("TAMROD.LCK", lockPath);
  lock = _lopen(lockPath, OF_READWRITE);
  if (lock == HFILE_ERROR) lock = _lcreat(lockPath, 0);
  if (lock == HFILE_ERROR) return;
  if (_locking(lock, _LK_LOCK, 1L) != 0) {
    _lclose(lock);
    return;
  }
  in = dos_fopen(dataPath, "r");
  out = (in || !FileListed(dataPath)) ? dos_fopen(tempPath, "w") : NULL;
  if (out) {
    if (in) {
      SetErrorMode(SEM_FAILCRITICALERRORS);
      while (written && ReadWholeLine(in, LineBuffer)) {
        if (!FileExists(LineBuffer)) continue;
        written = dos_fprintf(out, "%s\n", LineBuffer) >= 0;
        if (std::strcmp(LineBuffer, path) == 0) recorded = TRUE;
      }
      SetErrorMode(0);
    }
    if (written && !recorded) written = dos_fprintf(out, "%s\n", path) >= 0;
    if (dos_fclose(out) != 0) written = FALSE;
    if (!written || dos_rename(tempPath, dataPath) != 0) dos_remove(tempPath);
  }
  if (in) dos_fclose(in);
  _locking(lock, _LK_UNLCK, 1L);
  _lclose(lock);
}

void LoadSavedPathHistory(HWND hwnd) {
  HWND list = ResultList();
  char dataPath[256], name[256];
  DOSFILE* in;
  int count = 0;
  AppSlot* slot = &AppSlots[0];

  DataFilePath("TAMROD.DAT", dataPath);
  in = dos_fopen(dataPath, "r");
  if (!in) return;
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS);
  while (ReadWholeLine(in, LineBuffer)) {
    if (!FileExists(LineBuffer)) continue;
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)LineBuffer);
    count++;
  }
  SetErrorMode(0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  dos_fclose(in);

  CopyText(slot->commandLine, sizeof slot->commandLine, ModulePath);
  SplitPath(ModulePath, name, slot->workDir);
  CopyText(slot->iconFile, sizeof slot->iconFile, ModulePath);
  slot->iconIndex = 0;
  slot->showCmd = SW_SHOWNORMAL;
  slot->joinFiles = 0;
  InvalidateRect(SlotButton(0), NULL, TRUE);
  FitListToLines(hwnd, count);
}
