// The program's data file TAMROD.DAT beside its executable: the paths of
// the result files saved so far, oldest first, in upper case.
#pragma once

#include "slots/appslot.h"
#include "win16/user.h"

// Upper-cases `path` (a 256-byte buffer) in place and records it; paths
// whose files are gone are dropped. No message.
void RecordSavedPath(LPSTR path);

// The recorded paths whose files exist become the result list, and slot 1
// the program itself.
void LoadSavedPathHistory(HWND hwnd);

// TAMROD.SLT beside TAMROD.DAT: the slot programs (command line and working
// directory) of the result files this user saved, newest last, at most
// TRUSTED_SLOT_LIMIT. Whether a slot's program is one of them; recording
// the slots that may start (SLOT_OWN). No message.
#define TRUSTED_SLOT_LIMIT 256
BOOL IsTrustedSlot(const AppSlot* slot);
void RecordTrustedSlots(void);
