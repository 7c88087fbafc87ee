// Opening and launching files.
#pragma once

#include "win16/types.h"

// TRUE when the text after the path's last dot is exactly EXE, COM or BAT:
// a program that is started directly.
BOOL IsExecutableName(LPCSTR path);
