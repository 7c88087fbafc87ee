// The entry point's error box, which the control table uses too.
#pragma once

#include "win16/user.h"

// Error beep, then a stop box without an owner.
void ShowErrorBox(LPCSTR text, LPCSTR title);
