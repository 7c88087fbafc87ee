// Sorting the result list: every line rewritten into the other form and put
// back into the sorted list box, which places it.
#pragma once

#include "win16/user.h"

// Order 1: drive, directory, file (path form); 2: file first (name form).
// Answers 0 when done or when nothing had to be done, 1 after a message.
short SortResultList(HWND hwnd, short order);
