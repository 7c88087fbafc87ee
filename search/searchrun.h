// The search run and its progress dialog D_KENSAKUCYU.
#pragma once

#include "win16/user.h"

// Runs D_KENSAKUCYU, which performs the search, until the user closes it.
void ShowSearchProgress(HWND owner);

BOOL CALLBACK DIALOGKESAKUCYU(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// One run over the marked drives into the result list. Answers 0.
short RunSearch(HWND owner, HWND list, LPCSTR pattern, const BYTE* marks, HWND pathControl, HWND countControl);
// Walks each marked drive; 1 when it stopped at a drive it could not select.
short SearchDrives(const BYTE* marks);
// Walks a directory and everything below it; 1 to stop (out of memory).
short WalkDirectory(LPCSTR dir);
