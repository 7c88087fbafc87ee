// Whether a slot's program may start: a program that came in a result file
// from somebody else starts only once the user has seen it and agreed.
#pragma once

#include "win16/user.h"

// The slots were just read from result file `file`: each program that this
// user did not save with one of their own files is to be confirmed.
void MarkSlotsFromFile(LPCSTR file);

// TRUE when slot `slot` may start its program: the user's own, or the user
// agrees now (asked once; a "no" stands until the slot is registered again).
BOOL ConfirmSlot(HWND owner, int slot);
