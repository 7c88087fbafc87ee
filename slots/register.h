// The registration dialog D_APP of an application slot: its program, the
// directory to start it in, its icon (with the icon picker), its window
// state, and one start per file or one for all.
#pragma once

#include "win16/user.h"

// 0 when the dialog was confirmed (OK or Clear) and the record stored, 1
// when it was cancelled and the record left as it was.
short RegisterSlot(HWND owner, int slot);

BOOL CALLBACK DIALOGAPP(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The icons of the icon file field into the picker, `position` selected;
// without `quiet` a file without icons says so.
void FillIconChoices(HWND hDlg, int position, BOOL quiet);
// Destroys the picker's icons; answers the position that was selected.
int ReleaseIconChoices(HWND hDlg);
void DrawIconChoice(const DRAWITEMSTRUCT* item);
