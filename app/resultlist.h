// The result list as the subsystems reach it: the list box itself, the
// slot buttons beside it, the caption that names its pattern and file, the
// sort menu's marks, and the positions of its selected lines.
#pragma once

#include "win16/kernel.h"
#include "win16/user.h"

// The result list box (control 206).
HWND ResultList(void);

// Slot button `slot` (0 to 2: controls 200 to 202).
HWND SlotButton(int slot);

// Where slot button `slot` lies in the main window's client area (a square).
void GetSlotButtonRect(int slot, RECT* rect);

// Repaints the slot buttons: slot 0 to 2, or -1 for all three.
void RefreshSlotButtons(int slot);

// The check mark of the sort menu follows ResultOrder.
void UpdateSortMenuChecks(HWND hwnd);

// The caption "Tamrod : (%s) (%s)" with SearchPattern and CurrentResultName.
void ShowResultCaption(HWND hwnd);

// The positions of the `count` selected lines of `list`, in list order, in
// a new global block (a list of a million lines may have more selected
// than a local heap holds); NULL when the block cannot be had.
HGLOBAL GetSelectedPositions(HWND list, LONG count);
