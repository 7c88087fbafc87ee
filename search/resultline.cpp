// The result line's two forms and the path helpers.
#include "search/resultline.h"

#include <cstring>

#include "search/textutil.h"
#include "win16/types.h"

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
    // No lead byte is below 0x81: most bytes of a path are single bytes at a glance.
    if ((BYTE)dir[pos] < 0x81 || dir[pos + 1] == '\0' || IsSingleByteAt(dir, pos)) {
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

  const size_t length = std::strlen(path);
  if (length == 0 || path[length - 1] != '\\') return FALSE;  // only a last byte 0x5C can be one
  while (path[pos]) {
    const BOOL single = path[pos + 1] == '\0' || IsSingleByteAt(path, pos);
    last = single && path[pos] == '\\';
    pos += single ? 1 : 2;
  }
  return last;
}

// A byte DOS allows in a name outside a double-byte character.
static BOOL IsNameByte(BYTE c) {
  if (c < 0x21 || c == 0x7F) return FALSE;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == NULL;
}

BOOL IsWellFormedPath(LPCSTR path) {
  int pos = 3, name = 0, ext = -1;  // bytes of the component's name and extension; -1: no dot yet

  if (!((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) || path[1] != ':' ||
      path[2] != '\\') {
    return FALSE;
  }
  if (path[3] == '\0' || std::strlen(path) > 255) return FALSE;
  while (TRUE) {
    const BYTE c = (BYTE)path[pos];
    if (c == '\0' || c == '\\') {
      if (name == 0 || ext == 0) return FALSE;  // empty, ".", "..", or a dot without an extension
      if (c == '\0') return TRUE;
      name = 0;
      ext = -1;
      pos++;
      continue;
    }
    const int width = IsSingleByteAt(path, pos) ? 1 : 2;
    if (width == 1 && c == '.') {
      if (ext >= 0) return FALSE;
      ext = 0;
    } else if (width == 1 && c < 0x80 && !IsNameByte(c)) {
      return FALSE;
    } else if (ext >= 0) {
      ext += width;
      if (ext > 3) return FALSE;
    } else {
      name += width;
      if (name > 8) return FALSE;
    }
    pos += width;
  }
}

int TrimNewline(LPSTR text) {
  const int len = static_cast<int>(std::strlen(text));
  if (len > 0 && text[len - 1] == '\n') text[len - 1] = '\0';
  return len;
}
