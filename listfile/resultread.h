// Reading a result file: its head (version, pattern, order, the three slot
// records) into a record of its own, then its lines one by one. Nothing the
// program shows is touched here, so that a file that fails half way changes
// nothing; resultfile.cpp applies what was read.
#pragma once

#include "slots/appslot.h"
#include "win16/dos.h"

// The first line of the version this program writes.
extern const char ResultFileVersion11[];

struct ResultHead {
  char pattern[256];
  short order;  // 1: path form; 2: name form
  AppSlot slots[3];
};

// What ReadResultHead found.
enum { HEAD_READ = 0, HEAD_NOT_RESULT_FILE = 1, HEAD_CUT_SHORT = 2 };

// Reads the head of version 1.1 or 1.0 from the start of `in`.
short ReadResultHead(DOSFILE* in, ResultHead* head);

// The next result line into `line` (256 bytes); FALSE at the end. A line
// longer than 255 bytes goes on as the next line; no line is empty.
BOOL ReadResultLine(DOSFILE* in, LPSTR line);

// One line of a text file into `line` (256 bytes) without its line end,
// the rest of a longer line skipped; FALSE at the end.
BOOL ReadWholeLine(DOSFILE* in, LPSTR line);
