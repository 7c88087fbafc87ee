// The options dialog (D_OPTION): a launcher for removing lines and deleting files.
#pragma once

#include "win16/user.h"

short ShowOptionsDialog(HWND hwnd);
BOOL CALLBACK DIALOGOPTIONPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
