// The program data file. It is rewritten through its twin TAMROD.TMP; the
// twin replaces it in one rename, so a failed update leaves the old file.
#include "listfile/datafile.h"

#include <cstring>

#include "app/globals.h"
#include "app/layout.h"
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

void RecordSavedPath(LPSTR path) {
  char dataPath[256], tempPath[256];
  DOSFILE *in, *out;
  BOOL recorded = FALSE;

  UppercasePath(path);
  DataFilePath("TAMROD.DAT", dataPath);
  DataFilePath("TAMROD.TMP", tempPath);
  in = dos_fopen(dataPath, "r");
  if (!in) {
    out = dos_fopen(dataPath, "w");
    if (!out) return;
    dos_fprintf(out, "%s\n", path);
    dos_fclose(out);
    return;
  }
  out = dos_fopen(tempPath, "w");
  if (!out) {
    dos_fclose(in);
    return;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS);
  while (dos_fgets(LineBuffer, sizeof LineBuffer, in)) {
    TrimNewline(LineBuffer);
    if (!FileExists(LineBuffer)) continue;
    dos_fprintf(out, "%s\n", LineBuffer);
    if (std::strcmp(LineBuffer, path) == 0) recorded = TRUE;
  }
  SetErrorMode(0);
  if (!recorded) dos_fprintf(out, "%s\n", path);
  dos_fclose(in);
  dos_fclose(out);
  dos_rename(tempPath, dataPath);
}

void LoadSavedPathHistory(HWND hwnd) {
  HWND list = ChildControlTable[6].window;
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
  while (dos_fgets(LineBuffer, sizeof LineBuffer, in)) {
    TrimNewline(LineBuffer);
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
  InvalidateRect(ChildControlTable[0].window, NULL, TRUE);
  FitListToLines(hwnd, count);
}
