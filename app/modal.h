// The shell's modal windows that every subsystem opens: a message from the
// string table, and a dialog run through a procedure instance.
#pragma once

#include "win16/user.h"

// Loads string `id` into MessageText and shows it with the information
// icon and an OK button, owned by `owner`, under `caption`.
void ShowMessage(HWND owner, UINT id, LPCSTR caption);

// Runs dialog template `name` modally over `owner` through a procedure
// instance made before and freed after it; answers the dialog's result.
int RunModalDialog(LPCSTR name, HWND owner, DLGPROC procedure);
