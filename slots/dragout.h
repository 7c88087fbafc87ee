// Dragging the selected result files onto another window, which gets them
// as a dropped-files message with a block the program builds itself.
#pragma once

#include "win16/kernel.h"
#include "win16/user.h"

// Runs the whole drag; returns once the left button is up.
void DragSelectedFiles(HWND hwnd, HWND list);

// A new dropped-files block with no file yet (9 bytes), or none.
HGLOBAL CreateDropBlock(POINT at, BOOL inNonClient);
// The block grown by `path`; none when it cannot grow (the block passed
// in then stays the caller's and unchanged).
HGLOBAL AppendDropFile(HGLOBAL block, LPCSTR path);
