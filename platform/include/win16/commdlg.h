// COMMDLG: the standard open and save dialogs.
#pragma once

#include "win16/user.h"

// The platform's libraries export every function declared here (core/api.h).
#pragma GCC visibility push(default)

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and patterns ("*.EXE;*.COM"), each NUL-ended, then a NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 takes the first pair
  LPSTR lpstrFile;     // in: the offered name (save); out: the full DOS path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the name without its directory
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // out: where the name starts in lpstrFile
  WORD nFileExtension;  // out: where the extension starts, or the terminating NUL without one
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  FARPROC lpfnHook;
  LPCSTR lpTemplateName;
};

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// CommDlgExtendedError after a call that answered 0: 0 for a cancel.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();

// The dialog's controls, as the platform numbers them.
inline constexpr int edt1 = 0x0480;  // file name
inline constexpr int lst1 = 0x0460;  // files
inline constexpr int lst2 = 0x0461;  // directories
inline constexpr int cmb1 = 0x0470;  // file types
inline constexpr int cmb2 = 0x0471;  // drives
inline constexpr int stc1 = 0x0440;  // the current directory
inline constexpr int chx1 = 0x0410;  // read only

#pragma GCC visibility pop
