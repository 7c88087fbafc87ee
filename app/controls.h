// The seven controls of the main window.
#pragma once

#include "app/globals.h"

// Creates every control of the table (reporting one that fails) and
// subclasses it. Answers 0.
short uCreateWindow(HINSTANCE instance, HWND parent, ChildControl* table);

// The window procedure of every control: Tab between the controls, Enter on
// buttons, the right button on slot buttons, the start of a drag in the list.
LRESULT CALLBACK TABSTOPSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
