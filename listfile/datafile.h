// The program's data file TAMROD.DAT beside its executable: the paths of
// the result files saved so far, oldest first, in upper case.
#pragma once

#include "win16/user.h"

// Upper-cases `path` (a 256-byte buffer) in place and records it; paths
// whose files are gone are dropped. No message.
void RecordSavedPath(LPSTR path);

// The recorded paths whose files exist become the result list, and slot 1
// the program itself.
void LoadSavedPathHistory(HWND hwnd);
