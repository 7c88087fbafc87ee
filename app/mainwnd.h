// The main window: its procedure, the top of the program (the other parts
// reach the list and the slots through app/resultlist.h).
#pragma once

#include "win16/user.h"

LRESULT CALLBACK WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
