// The result list as the subsystems reach it: the list box itself, the
// slot buttons beside it, the caption that names its pattern and file, and
// the positions of its selected lines.
#pragma once

#include "win16/kernel.h"
#include "win16/user.h"

// The result list box (control 206).
HWND ResultList(void);

// Slot button `slot` (0 to 2: controls 200 to 202).
HWND SlotButton(int slot);

// The caption "Tamrod : (%s) (%s)" with SearchPattern and CurrentResultName.
void ShowResultCaption(HWND hwnd);

// The positions of the `count` selected lines of `list`, in list order, in
// a new global block (a list of a million lines may have more selected
// than a local heap holds); NULL when the block cannot be had.
HGLOBAL GetSelectedPositions(HWND list, LONG count);
