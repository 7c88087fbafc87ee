// The result line's two forms and the path helpers.
#include "search/resultline.h"

#include <cstring>

#include "search/textutil.h"

void ResultLineToPath(LPSTR line) {
  char work[256];
  LPSTR dir = NULL;
  // No trail byte is a space or a TAB, so a byte-wise scan is safe here.
  for (LPSTR p = line; *p; ++p) {
    if (*p == ' ') {
      *p = '\0';
    } else if (*p == '\t') {
      *p = '\0';
      dir = p + 1;
      break;
    }
  }
  work[0] = '\0';
  if (dir) {
    CopyText(work, sizeof work, dir);
    AppendText(work, sizeof work, "\\");
  }
  AppendText(work, sizeof work, line);
  CopyText(line, 256, work);
}

void SplitPath(LPCSTR path, LPSTR name, LPSTR dir) {
  CopyText(dir, 256, path);
  int last = -1;
  int pos = 0;
  while (dir[pos]) {
    if (dir[pos + 1] == '\0' || IsSingleByteAt(dir, pos)) {
      if (dir[pos] == '\\') last = pos;
      pos += 1;
    } else {
      pos += 2;  // a double-byte character: its trail byte may be 0x5C
    }
  }
  if (last >= 0) {
    CopyText(name, 256, dir + last + 1);
    dir[last] = '\0';
  } else {
    CopyText(name, 256, path);
    dir[0] = '\0';
  }
}

BOOL EndsWithBackslash(LPCSTR path) {
  int pos = 0;
  BOOL last = FALSE;

  while (path[pos]) {
    const BOOL single = path[pos + 1] == '\0' || IsSingleByteAt(path, pos);
    last = single && path[pos] == '\\';
    pos += single ? 1 : 2;
  }
  return last;
}

int TrimNewline(LPSTR text) {
  const int len = static_cast<int>(std::strlen(text));
  if (len > 0 && text[len - 1] == '\n') text[len - 1] = '\0';
  return len;
}
