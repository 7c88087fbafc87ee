// The layout of the main window: the fonts, the list under the buttons sized
// to whole lines, the window around it.
#pragma once

#include "app/globals.h"

// The fonts of the list and of the push buttons, given to their controls.
void CreateControlFonts(void);

// The first layout: a five-line list under the buttons, the window around it.
void LayOutMainWindow(HWND hwnd);

// Sizes the list for `entries` lines (5 to 15, or a taller list the user made
// that still shows fewer lines than there are entries) and the window around it.
void FitListToLines(HWND hwnd, int entries);

// Follows a size message: the list spans the width and ends at a whole line,
// the window is held at its minimum. Answers 1 when it handled the message.
short FollowWindowSize(HWND hwnd, WPARAM sizeType, int clientWidth, int clientHeight);
