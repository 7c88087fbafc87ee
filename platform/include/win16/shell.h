// SHELL: files dropped on windows. A drop handle is a global block in the
// platform's dropped-files form: an 8-byte header (offset of the file list,
// the drop point's x and y, 1 when it fell outside the client area), then
// each path with its NUL, then one more NUL; 16-bit fields, little-endian.
#pragma once

#include "win16/types.h"

// The platform's libraries export every function declared here (core/api.h).
#pragma GCC visibility push(default)

using HDROP = HGLOBAL;

inline constexpr UINT WM_DROPFILES = 0x0233;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFF: the number of files. Else copies file `index` into the
// buffer (cut to size - 1 bytes, never half a double-byte character, always
// terminated) and answers the bytes copied; without a buffer, the length.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window it was dropped
// on; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

// The program that opens a file: first the platform's own list
// (TAMROD_EXTENSIONS, "TXT=Z:\USR\BIN\MOUSEPAD;DOC=..."), then the desktop's
// default application for the file's type (shared-mime-info globs,
// mimeapps.list and defaults.list, the desktop entry's Exec). `file` is
// taken from `directory` when it has no path of its own. The program's DOS
// path goes to `result`, which holds `size` bytes (a path that does not fit
// is no answer: it is never cut). Answers a value above 32 when found, 31
// when there is no association, 2 when the file does not exist.
UINT FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result, int size);

// The icons of a file: with index 0xFFFF (-1) their number; else a new icon
// (the caller destroys it), 0 when the index is beyond the icons, 1 when the
// file is no icon file, program or library it can read (.ICO files, 16- and
// 32-bit Windows programs and libraries, and this program's own file, whose
// icons are its resource icons in script order).
HICON ExtractIcon(HINSTANCE instance, LPCSTR file, UINT index);

#pragma GCC visibility pop
