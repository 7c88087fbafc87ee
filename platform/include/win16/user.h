// USER: window, dialog and control styles and the string resources.
// Windows, messages and controls join this header as they are built.
#pragma once

#include "win16/types.h"

#define W16_STYLE(name, value) inline constexpr DWORD name = value;
#include "win16/styles.inc"
#undef W16_STYLE

// Copies string resource `id` of the module into `buffer` (at most size - 1
// bytes, never half a double-byte character, always terminated) and answers
// the number of bytes copied; 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
