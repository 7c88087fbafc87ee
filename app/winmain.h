// The entry point's helpers that the rest of the shell uses.
#pragma once

#include "win16/types.h"

// Error beep, then a stop box without an owner.
void ShowErrorBox(LPCSTR text, LPCSTR title);
