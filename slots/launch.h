// Opening and launching files: a found file opened by itself or with its
// associated program, and the selected files handed to a slot's program.
#pragma once

#include "win16/user.h"

// TRUE when the text after the path's last dot is exactly EXE, COM or BAT:
// a program that is started directly.
BOOL IsExecutableName(LPCSTR path);

// Opens the list's current item; 1 when it went to slot 1 for lack of an
// associated program.
short OpenCurrentItem(HWND hwnd, HWND list);

// Starts slot `slot`'s program with `arguments` after its command line; 0
// when started, 1 after a message.
short LaunchSlot(HWND owner, int slot, LPCSTR arguments);

// A slot button's command: the selected files to the slot's program, or,
// unregistered or without `launch`, the slot's registration.
short UseSlot(HWND hwnd, int slot, BOOL launch);
