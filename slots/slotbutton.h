// The three slot buttons: the icon each shows, and their faces, drawn for
// the owner-drawn buttons when the main window is asked to.
#pragma once

#include "win16/user.h"

// Chooses slot `slot`'s icon anew (0 to 2); its caller repaints the button.
void RefreshSlotIcon(int slot);

// Paints one slot button for a draw-item request.
void DrawSlotButton(const DRAWITEMSTRUCT* item);
