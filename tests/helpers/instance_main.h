// The exported window procedure of the instance test's program.
#pragma once

#include "win16/user.h"

LRESULT CALLBACK SHAREDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
