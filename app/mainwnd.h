// The main window: its procedure and the two small routines other parts call
// after they change the slots or the order of the list.
#pragma once

#include "win16/user.h"

LRESULT CALLBACK WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Repaints the slot buttons: slot 0 to 2, or -1 for all three.
void RefreshSlotButtons(int slot);

// The check mark of the sort menu follows ResultOrder.
void UpdateSortMenuChecks(HWND hwnd);
