// The entry point's helpers that the rest of the shell uses.
#pragma once

#include "win16/user.h"

// Error beep, then a stop box without an owner.
void ShowErrorBox(LPCSTR text, LPCSTR title);

// Runs dialog template `name` modally over `owner` through a procedure
// instance made before and freed after it; answers the dialog's result.
int RunModalDialog(LPCSTR name, HWND owner, DLGPROC procedure);
