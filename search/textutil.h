// Text helpers every part of the program shares: the double-byte test and
// the copies into fixed buffers, which always truncate on a character
// boundary and always terminate. They live beside the search's path helpers
// but belong to no one subsystem: the shell, the result files and the slots
// use them as much as the search does.
#pragma once

#include "win16/types.h"

// FALSE when the byte at `pos` is a Shift-JIS lead byte and the byte after
// it a trail byte; TRUE otherwise, also when the next byte is the NUL.
BOOL IsSingleByteAt(LPCSTR text, int pos);

// Copies `src` into `dst` of `size` bytes: at most size - 1 bytes, never half
// a double-byte character, always terminated. Answers the bytes copied.
int CopyText(LPSTR dst, int size, LPCSTR src);

// Appends `src` to the text already in `dst` under the same rules.
int AppendText(LPSTR dst, int size, LPCSTR src);

// Formats as printf does into `dst` of `size` bytes, under the same rules.
int FormatText(LPSTR dst, int size, LPCSTR format, ...) __attribute__((format(printf, 3, 4)));
