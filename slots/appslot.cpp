// The text function of the slot records.
#include "slots/appslot.h"

#include "search/textutil.h"

static BOOL IsWhiteByte(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return b == 0x20 || (b >= 0x09 && b <= 0x0D);  // bytes from 0x80 on are never blanks
}

void TrimToFirstWord(LPSTR text) {
  char scratch[256];
  LPCSTR p = text;
  while (*p && IsWhiteByte(*p)) ++p;
  CopyText(scratch, sizeof scratch, p);
  for (LPSTR q = scratch; *q; ++q) {
    if (IsWhiteByte(*q)) {
      *q = '\0';
      break;
    }
  }
  CopyText(text, 256, scratch);
}
