// The directory chooser D_DIRGET: the user walks the tree with double
// clicks and accepts the directory shown.
#pragma once

#include "win16/user.h"

#define DIR_LISTMODE 0  // on the caret entry of a drive list: subdirectories only
#define DIR_PATHMODE 1  // on a 256-byte path buffer: subdirectories and drives

// List mode works on `list`'s caret entry and answers 0; path mode on
// `path`, answering 0 when a directory was accepted and 1 on cancel.
short ChooseDirectory(HWND owner, HWND list, short mode, LPSTR path);

BOOL CALLBACK DIALOGDIRGETPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Moves the current directory to where the list's selected entry leads.
void OpenDirEntry(HWND list);
