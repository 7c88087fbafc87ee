// The entry point's helpers that the rest of the shell uses.
#pragma once

#include "win16/user.h"

// Error beep, then a stop box without an owner.
void ShowErrorBox(LPCSTR text, LPCSTR title);

// Loads string `id` into MessageText and shows it with the information
// icon and an OK button, owned by `owner`, under `caption`.
void ShowMessage(HWND owner, UINT id, LPCSTR caption);

// Runs dialog template `name` modally over `owner` through a procedure
// instance made before and freed after it; answers the dialog's result.
int RunModalDialog(LPCSTR name, HWND owner, DLGPROC procedure);
