// Removing the selected lines from the result list, and deleting the
// selected files from disk with their lines.
#pragma once

#include "win16/user.h"

// Answers 0 when lines were removed, 1 after a message.
short RemoveSelectedEntries(HWND hwnd);
// Asks first; answers 0 when declined or done, 1 after a message.
short DeleteSelectedFiles(HWND hwnd, HWND list);
