// Result files (*.TMD): the search pattern, the form of the lines, the
// three slot records and the result list, written as "Tamrod Ver1.1" and
// read in that version and the older "Tamrod Ver1.0".
#pragma once

#include "win16/user.h"

// Mode 1 saves under CurrentResultPath, 0 asks for a name first. Answers 0
// when written or cancelled, 1 after a message.
short SaveResultFile(HWND hwnd, short mode);

// Mode 0 asks for the file; 1 reads the file CurrentResultPath names.
// Answers 0 when loaded or cancelled, 1 on failure.
short OpenResultFile(HWND hwnd, short mode);
