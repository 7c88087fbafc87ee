// The save question before a changed list is replaced or the program
// ends, and the start of a new search in another instance.
#pragma once

#include "win16/user.h"

// 0 when the caller may go on, 1 when the user chose to stop.
short ConfirmSaveChanges(HWND hwnd);

// Starts another instance of the program that opens its search dialog at once.
void StartNewSearchInstance(void);
