// The standard open and save dialogs with the program's titles and filters
// from the string table.
#pragma once

#include "win16/user.h"

// Loads filter string `id` into a 256-byte buffer with every "|" made a
// NUL; answers the number of description-and-pattern pairs.
int LoadFilterText(HINSTANCE instance, UINT id, LPSTR buffer);

// The open dialog, starting with an empty name in the current directory;
// 1 when a file was chosen. `path` and `name` are 256-byte buffers.
short ShowOpenFileDialog(HINSTANCE instance, HWND owner, UINT title, UINT filter, LPSTR path, LPSTR name);

// The save dialog offering `path` as the name, in `initialDir` when given;
// 1 when a name was confirmed.
short ShowSaveFileDialog(HINSTANCE instance, HWND owner, UINT title, UINT filter, LPSTR path, LPSTR name,
                         LPCSTR initialDir);
