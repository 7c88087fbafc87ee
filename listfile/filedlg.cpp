// The file dialogs. A filter is one string-table line with "|" after each
// part; with every "|" made a NUL, its own NUL ends the list with two.
#include "listfile/filedlg.h"

#include "win16/commdlg.h"

int LoadFilterText(HINSTANCE instance, UINT id, LPSTR buffer) {
  int bars = 0;
  LPSTR p;

  LoadString(instance, id, buffer, 256);
  for (p = buffer; *p; p++) {
    if (*p == '|') {
      *p = '\0';
      bars++;
    }
  }
  return bars / 2;
}

static short RunFileDialog(HINSTANCE instance, HWND owner, UINT title, UINT filter, LPSTR path, LPSTR name,
                           LPCSTR initialDir, BOOL save) {
  OPENFILENAME ofn = {};  // every field not set below is zero or none
  char titleText[256];
  char filterText[256];

  LoadString(instance, title, titleText, sizeof titleText);
  const int pairs = LoadFilterText(instance, filter, filterText);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filterText;
  ofn.nFilterIndex = (DWORD)pairs;  // the last pair, the specific type, preselected
  ofn.lpstrFile = path;
  ofn.nMaxFile = 256;
  ofn.lpstrFileTitle = name;
  ofn.nMaxFileTitle = 256;
  ofn.lpstrTitle = titleText;
  if (save) {
    ofn.lpstrInitialDir = initialDir;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    return GetSaveFileName(&ofn) ? 1 : 0;
  }
  path[0] = '\0';
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  return GetOpenFileName(&ofn) ? 1 : 0;
}

short ShowOpenFileDialog(HINSTANCE instance, HWND owner, UINT title, UINT filter, LPSTR path, LPSTR name) {
  return RunFileDialog(instance, owner, title, filter, path, name, NULL, FALSE);
}

short ShowSaveFileDialog(HINSTANCE instance, HWND owner, UINT title, UINT filter, LPSTR path, LPSTR name,
                         LPCSTR initialDir) {
  return RunFileDialog(instance, owner, title, filter, path, name, initialDir, TRUE);
}
