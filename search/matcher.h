// File names against a search pattern, by the 8.3 wildcard rules: base and
// extension matched apart, "*" the rest of its part, "?" any byte or none.
#pragma once

#include "win16/types.h"

// 0 when `name` matches the (upper-cased) pattern, 1 when it does not.
short MatchFileName(LPCSTR pattern, LPCSTR name);

// 0 when the name part matches the pattern part, 1 when it does not.
short MatchSegment(LPCSTR pattern, LPCSTR name, int patternLength, int nameLength);

// Upper-cases the ASCII letters, never a double-byte character's bytes.
void UppercasePattern(LPSTR text);
