// Text helpers: see textutil.h.
#include "search/textutil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Recognises Shift-JIS double-byte characters and builds bounded string copies on that test.
// FormatText formats into a local buffer and hands it to CopyText, which empties the destination
// and calls AppendText, where the size limit is applied.
BOOL IsSingleByteAt(LPCSTR text, int pos) {
  const BYTE c = (BYTE)text[pos];
  const BYTE next = (BYTE)text[pos + (c != 0)];
  const BOOL lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  const BOOL trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
  return !(lead && trail);
}

int CopyText(LPSTR dst, int size, LPCSTR src) {
  if (size <= 0) return 0;
  dst[0] = '\0';
  return AppendText(dst, size, src);
}

int AppendText(LPSTR dst, int size, LPCSTR src) {
  if (size <= 0) return 0;
  int used = (int)strnlen(dst, (size_t)size - 1);
  const size_t length = strlen(src);
  if ((size_t)used + length <= (size_t)size - 1) {
    // It all fits: no character can be cut.
    memcpy(dst + used, src, length + 1);
    return (int)length;
  }
  int pos = 0;
  while (src[pos] != '\0') {
    const int n = IsSingleByteAt(src, pos) ? 1 : 2;
    // With size 8 and 6 bytes used, a two-byte character gives 8 > 7, so copying stops before it
    // and the last byte stays free for the NUL.
    if (used + n > size - 1) break;
    memcpy(dst + used, src + pos, (size_t)n);
    used += n;
    pos += n;
  }
  dst[used] = '\0';
  return pos;
}

int FormatText(LPSTR dst, int size, LPCSTR format, ...) {
  char wide[1024];  // the program formats short messages and captions into it
  va_list args;
  va_start(args, format);
  vsnprintf(wide, sizeof wide, format, args);
  va_end(args);
  return CopyText(dst, size, wide);
}
