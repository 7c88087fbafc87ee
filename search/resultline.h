// The result line and the path helpers the whole program shares. A result
// line is a path ("C:\DOS\EDIT.COM") or, after the name sort, a name filled
// to 12 places, a TAB and the directory ("EDIT.COM    \tC:\DOS").
#pragma once

#include "win16/types.h"

// Rewrites a name-form line in place as the file's full path; a path-form
// line without spaces stays as it is.
void ResultLineToPath(LPSTR line);

// Splits `path` at its last backslash (never a double-byte character's trail
// byte): what is before it goes to `dir`, what is after it to `name`, both
// 256-byte buffers. Without a backslash the whole path is the name.
void SplitPath(LPCSTR path, LPSTR name, LPSTR dir);

// TRUE when the last character is a backslash (not a double-byte
// character whose trail byte is 0x5C, as in 表).
BOOL EndsWithBackslash(LPCSTR path);

// TRUE when `path` is a DOS path as a search finds one: a drive letter, a
// colon, then components each after a backslash, each a valid 8.3 name (at
// most 8 bytes, optionally a dot and at most 3 more; no blank, control byte,
// wildcard or other character DOS forbids in a name; not "." or ".."). A
// result line that is not one came from a damaged or crafted file, and is
// never handed to a program.
BOOL IsWellFormedPath(LPCSTR path);

// Drops one final line feed; answers the length the text had before.
int TrimNewline(LPSTR text);
