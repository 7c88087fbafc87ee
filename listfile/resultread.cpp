// The result file's reader. Lines end with CR LF and are read into 256-byte
// buffers; a field of the head is one line, whatever its length (the rest of
// a longer one is skipped, never taken for the next field); numbers are the
// low 16 bits of a signed decimal text.
#include "listfile/resultread.h"

#include <cstring>

#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/user.h"

const char ResultFileVersion11[] = "Tamrod Ver1.1";
static const char Version10[] = "Tamrod Ver1.0";

// Up to 255 bytes of a line into `buffer` (256 bytes), its line end taken
// off; *more is TRUE when the buffer was filled before the line ended. The
// buffer is cleared first, so that a NUL byte in the line cannot hide
// whether its line end was read.
static BOOL ReadPart(DOSFILE* in, LPSTR buffer, BOOL* more) {
  std::memset(buffer, 0, 256);
  if (!dos_fgets(buffer, 256, in)) return FALSE;
  *more = std::memchr(buffer, '\n', 255) == NULL;
  TrimNewline(buffer);
  return TRUE;
}

BOOL ReadWholeLine(DOSFILE* in, LPSTR line) {
  char rest[256];
  BOOL more;

  if (!ReadPart(in, line, &more)) return FALSE;
  while (more && ReadPart(in, rest, &more)) continue;  // the rest of a longer line goes
  return TRUE;
}

BOOL ReadResultLine(DOSFILE* in, LPSTR line) {
  // A line of exactly 255 bytes fills the buffer before its line end, which
  // then reads as an empty line of its own.
  do {
    if (!dos_fgets(line, 256, in)) return FALSE;
    TrimNewline(line);
  } while (line[0] == '\0');
  return TRUE;
}

// Blanks and tabs, one sign, digits up to the first other byte; the low 16 bits.
static short LineNumber(LPCSTR line) {
  long value = 0;
  BOOL negative = FALSE;

  while (*line == ' ' || *line == '\t') line++;
  if (*line == '+' || *line == '-') negative = *line++ == '-';
  while (*line >= '0' && *line <= '9') value = (value * 10 + (*line++ - '0')) & 0xFFFFF;
  return (short)(negative ? -value : value);
}

static BOOL ReadNumber(DOSFILE* in, short* value) {
  char line[256];
  if (!ReadWholeLine(in, line)) return FALSE;
  *value = LineNumber(line);
  return TRUE;
}

// Version 1.1 from line 3 up to the result lines; FALSE at a missing line.
static BOOL ReadVersion11(DOSFILE* in, ResultHead* head) {
  char line[256];
  int slot, i;

  if (!ReadNumber(in, &head->order)) return FALSE;
  // The lines are in one of two forms; any other number is taken for the
  // path form, which is what such a file's lines are.
  if (head->order != 2) head->order = 1;
  for (i = 0; i < 10; i++) {
    if (!ReadWholeLine(in, line)) return FALSE;
  }
  for (slot = 0; slot < 3; slot++) {
    AppSlot* s = &head->slots[slot];
    if (!ReadWholeLine(in, s->commandLine) || !ReadWholeLine(in, s->workDir) || !ReadWholeLine(in, s->iconFile) ||
        !ReadNumber(in, &s->iconIndex) || !ReadNumber(in, &s->showCmd) || !ReadNumber(in, &s->joinFiles)) {
      return FALSE;
    }
    ReadWholeLine(in, line);  // two reserved lines; missing, they leave no result lines
    ReadWholeLine(in, line);
  }
  return TRUE;
}

// Version 1.0: one command line a slot, the lines in path form.
static BOOL ReadVersion10(DOSFILE* in, ResultHead* head) {
  char name[256];
  int slot;

  for (slot = 0; slot < 3; slot++) {
    AppSlot* s = &head->slots[slot];
    if (!ReadWholeLine(in, s->commandLine)) return FALSE;
    if (s->commandLine[0] == '\0' || s->commandLine[0] == ' ') continue;
    SplitPath(s->commandLine, name, s->workDir);
    CopyText(s->iconFile, sizeof s->iconFile, s->commandLine);
    s->showCmd = SW_SHOWNORMAL;
  }
  head->order = 1;
  return TRUE;
}

short ReadResultHead(DOSFILE* in, ResultHead* head) {
  char line[256];
  BOOL v11;

  std::memset(head, 0, sizeof *head);
  if (!ReadWholeLine(in, line)) return HEAD_CUT_SHORT;
  v11 = std::strcmp(line, ResultFileVersion11) == 0;
  if (!v11 && std::strcmp(line, Version10) != 0) return HEAD_NOT_RESULT_FILE;
  if (!ReadWholeLine(in, head->pattern)) return HEAD_CUT_SHORT;
  if (!(v11 ? ReadVersion11(in, head) : ReadVersion10(in, head))) return HEAD_CUT_SHORT;
  return HEAD_READ;
}
