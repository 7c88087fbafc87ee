// The search criteria dialog D_KENSAKU: pattern, drives with their start
// directories, keep or clear the list, fast mode; OK runs the search.
#pragma once

#include "win16/user.h"

// The handler of the search command. Answers 0.
short OpenSearchDialog(HWND hwnd);

BOOL CALLBACK DIALOGKENSAKUPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// 0 when the pattern can be searched for; 1 after message 311.
short CheckPattern(HWND hDlg, LPCSTR pattern);
// DriveMarks: the type of each available drive, 0 for the others.
void ProbeDrives(void);
// DriveMarks: 1 for each drive the selected entries stand for.
void MarkSelectedDrives(const int* entries, LONG count);
// Each drive entry's text into its drive's slot of StartDirBlock; 1 after message 316.
short StoreDriveEntries(HWND hDlg, HWND list);
