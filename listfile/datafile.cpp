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

// TAMROD.LCK, held while a data file is rewritten; HFILE_ERROR when it
// cannot be had (made, or locked within the ten seconds of _LK_LOCK).
static HFILE LockDataFiles(void) {
  char lockPath[256];
  HFILE lock;

  DataFilePath("TAMROD.LCK", lockPath);
  lock = _lopen(lockPath, OF_READWRITE);
  if (lock == HFILE_ERROR) lock = _lcreat(lockPath, 0);
  if (lock == HFILE_ERROR) return HFILE_ERROR;
  if (_locking(lock, _LK_LOCK, 1L) != 0) {
    _lclose(lock);
    return HFILE_ERROR;
  }
  return lock;
}

static void UnlockDataFiles(HFILE lock) {
  _locking(lock, _LK_UNLCK, 1L);
  _lclose(lock);
}

// The data file is rewritten through TAMROD.TMP under TAMROD.LCK, so that
// two instances recording at once both get their entry; only a twin that
// was written, flushed and synced whole replaces it. Without the lock the
// data file is left as it is (another instance may be writing the twin),
// and so is a data file that is there but cannot be read: rewriting it
// from nothing would lose the history.
void RecordSavedPath(LPSTR path) {
  char dataPath[256], tempPath[256];
  DOSFILE *in, *out;
  BOOL recorded = FALSE, written = TRUE;
  HFILE lock;

  UppercasePath(path);
  DataFilePath("TAMROD.DAT", dataPath);
  DataFilePath("TAMROD.TMP", tempPath);
  lock = LockDataFiles();
  if (lock == HFILE_ERROR) return;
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
  UnlockDataFiles(lock);
}

// One pair of TAMROD.SLT: a command line and its working directory.
static BOOL ReadSlotPair(DOSFILE* in, LPSTR commandLine, LPSTR workDir) {
  return ReadWholeLine(in, commandLine) && ReadWholeLine(in, workDir);
}

// Whether `slot` is among the trusted slots still to be recorded.
static BOOL AmongOwnSlots(LPCSTR commandLine, LPCSTR workDir, int upTo) {
  int i;

  for (i = 0; i < upTo; i++) {
    const AppSlot* s = &AppSlots[i];
    if (SlotTrust[i] == SLOT_OWN && s->commandLine[0] != '\0' && std::strcmp(s->commandLine, commandLine) == 0 &&
        std::strcmp(s->workDir, workDir) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL IsTrustedSlot(const AppSlot* slot) {
  char path[256], commandLine[256], workDir[256];
  BOOL found = FALSE;
  DOSFILE* in;

  DataFilePath("TAMROD.SLT", path);
  in = dos_fopen(path, "r");
  if (!in) return FALSE;
  while (!found && ReadSlotPair(in, commandLine, workDir)) {
    found = std::strcmp(commandLine, slot->commandLine) == 0 && std::strcmp(workDir, slot->workDir) == 0;
  }
  dos_fclose(in);
  return found;
}

// The trusted slots go to the end (a pair already there moves there), and
// the oldest pairs past TRUSTED_SLOT_LIMIT are dropped. The file is replaced
// whole or not at all, under the data files' lock.
void RecordTrustedSlots(void) {
  char path[256], commandLine[256], workDir[256];
  DOSFILE *in, *out;
  int i, kept = 0, fresh = 0, skip;
  BOOL written = TRUE;
  HFILE lock;

  for (i = 0; i < 3; i++) {
    if (AppSlots[i].commandLine[0] != '\0' && SlotTrust[i] == SLOT_OWN &&
        !AmongOwnSlots(AppSlots[i].commandLine, AppSlots[i].workDir, i)) {
      fresh++;
    }
  }
  if (fresh == 0) return;
  DataFilePath("TAMROD.SLT", path);
  lock = LockDataFiles();
  if (lock == HFILE_ERROR) return;
  in = dos_fopen(path, "r");
  if (!in && FileListed(path)) {  // there, but unreadable: left as it is
    UnlockDataFiles(lock);
    return;
  }
  if (in) {
    while (ReadSlotPair(in, commandLine, workDir)) {
      if (!AmongOwnSlots(commandLine, workDir, 3)) kept++;
    }
    dos_fclose(in);
  }
  out = dos_freplace(path);
  if (!out) {
    UnlockDataFiles(lock);
    return;
  }
  skip = kept + fresh - TRUSTED_SLOT_LIMIT;
  in = dos_fopen(path, "r");
  while (in && written && ReadSlotPair(in, commandLine, workDir)) {
    if (AmongOwnSlots(commandLine, workDir, 3)) continue;
    if (skip > 0) {
      skip--;
      continue;
    }
    written = dos_fprintf(out, "%s\n%s\n", commandLine, workDir) >= 0;
  }
  if (in) dos_fclose(in);
  for (i = 0; written && i < 3; i++) {
    const AppSlot* s = &AppSlots[i];
    if (s->commandLine[0] == '\0' || SlotTrust[i] != SLOT_OWN || AmongOwnSlots(s->commandLine, s->workDir, i)) continue;
    written = dos_fprintf(out, "%s\n%s\n", s->commandLine, s->workDir) >= 0;
  }
  if (written) {
    dos_fcommit(out);
  } else {
    dos_fclose(out);
  }
  UnlockDataFiles(lock);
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
  SlotTrust[0] = SLOT_OWN;  // the program itself
  SplitPath(ModulePath, name, slot->workDir);
  CopyText(slot->iconFile, sizeof slot->iconFile, ModulePath);
  slot->iconIndex = 0;
  slot->showCmd = SW_SHOWNORMAL;
  slot->joinFiles = 0;
  InvalidateRect(SlotButton(0), NULL, TRUE);
  FitListToLines(hwnd, count);
}
