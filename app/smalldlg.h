// The small dialogs of the shell, the save question, and the new search.
#pragma once

#include "win16/user.h"

// The options dialog: a launcher for removing lines and deleting files.
short ShowOptionsDialog(HWND hwnd);
BOOL CALLBACK DIALOGOPTIONPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The version dialog.
void ShowAboutDialog(HWND hwnd);
BOOL CALLBACK DIALOGVERISONPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Offers to save a changed list before it is replaced or the program ends:
// 0 when the caller may go on, 1 when the user chose to stop.
short ConfirmSaveChanges(HWND hwnd);

// Starts another instance of the program that opens its search dialog at once.
void StartNewSearchInstance(void);
