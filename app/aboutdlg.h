// The version dialog (D_VERSION).
#pragma once

#include "win16/user.h"

void ShowAboutDialog(HWND hwnd);
BOOL CALLBACK DIALOGVERISONPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
