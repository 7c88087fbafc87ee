// The application slot record: what one of the three icon buttons starts,
// where, with which icon and window state, and whether several files make
// one start. The record's layout is the one result files store.
#pragma once

#include "win16/types.h"

struct AppSlot {
  char commandLine[256];  // empty: the slot is unregistered
  char workDir[256];      // empty or beginning with a blank: no change of directory
  char iconFile[256];
  short iconIndex;
  short showCmd;    // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  short joinFiles;  // 0: one start per file; else one start with all files
};

// SlotTrust: whether a slot's program may start.
#define SLOT_OWN     0
#define SLOT_ASK     1
#define SLOT_REFUSED 2

// Replaces the text (a 256-byte buffer) by its first word: leading blanks,
// tabs and line breaks skipped, the rest cut at the next one.
void TrimToFirstWord(LPSTR text);
