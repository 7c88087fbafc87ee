// The two sort commands. The lines pass through a temporary file: written
// out in their new form, the list emptied, then read back line by line.
#include "listfile/sort.h"

#include <cstring>

#include "app/globals.h"
#include "app/modal.h"
#include "app/resultlist.h"
#include "listfile/resultread.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "win16/dos.h"
#include "win16/kernel.h"

// A path-form line as its name-form line: the name filled with blanks to
// 12 places, a TAB, the directory. The blanks only line the directories up
// (reading a line back stops the name at its first blank), so a line that
// would pass 255 bytes gets fewer of them rather than lose its end.
static void ToNameForm(LPCSTR path, LPSTR line) {  // the blanks in one go
  char name[256], dir[256];
  int fill, at;

  SplitPath(path, name, dir);
  const int nameLength = (int)std::strlen(name);
  fill = 12 - nameLength;
  const int room = 255 - (nameLength + 1 + (int)std::strlen(dir));
  if (fill > room) fill = room;
  at = CopyText(line, 256, name);
  if (fill > 0) {
    std::memset(line + at, ' ', (size_t)fill);
    at += fill;
  }
  line[at] = '\0';
  const size_t dirLength = std::strlen(dir);
  if (at + 1 + (int)dirLength <= 255) {
    line[at] = '\t';
    std::memcpy(line + at + 1, dir, dirLength + 1);
  } else {
    AppendText(line, 256, "\t");  // too long: cut on a character boundary
    AppendText(line, 256, dir);
  }
}

// The lines in their new form, through a buffered stream: one write a
// line would be two system calls a line. 1 when any of it was not written.
static short WriteLines(HWND list, short order, LPCSTR file) {
  char line[256];
  const int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  BOOL written = TRUE;
  int i;

  DOSFILE* out = dos_fopen(file, "w");
  if (!out) return 1;
  for (i = 0; written && i < count; i++) {
    SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)LineBuffer);
    if (order == 1) {
      ResultLineToPath(LineBuffer);
      CopyText(line, sizeof line, LineBuffer);
    } else {
      ToNameForm(LineBuffer, line);
    }
    written = dos_fputs(line, out) == 0 && dos_fputs("\n", out) == 0;
  }
  if (dos_fclose(out) != 0) written = FALSE;
  return written ? 0 : 1;
}

short SortResultList(HWND hwnd, short order) {
  HWND list = ResultList();
  const short previous = ResultOrder;
  char file[256];
  OFSTRUCT of;
  DOSFILE* in;

  if (order == ResultOrder) return 0;
  ResultOrder = order;
  UpdateSortMenuChecks(hwnd);
  if (SendMessage(list, LB_GETCOUNT, 0, 0) == 0) return 0;

  file[0] = '\0';
  if (GetTempFileName(GetTempDrive(0), "TMD", 0, file) == 0 || WriteLines(list, order, file) != 0 ||
      (in = dos_fopen(file, "r")) == NULL) {
    if (file[0]) OpenFile(file, &of, OF_DELETE);
    // The lines keep their form: the order that names it comes back too.
    ResultOrder = previous;
    UpdateSortMenuChecks(hwnd);
    ShowMessage(hwnd, IDS_CANNOTOPEN, "Tamrod");
    return 1;
  }
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // As a result file's lines are read: a 255-byte line is one line.
  while (ReadResultLine(in, LineBuffer)) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)LineBuffer);
  dos_fclose(in);
  OpenFile(file, &of, OF_DELETE);
  ListModified = 1;
  return 0;
}
