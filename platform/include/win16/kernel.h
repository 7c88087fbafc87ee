// KERNEL: global and local memory, procedure instances.
#pragma once

#include "win16/types.h"

// The platform's libraries export every function declared here (core/api.h).
#pragma GCC visibility push(default)

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;

// Global blocks. Allocation that cannot be satisfied answers no handle.
// A block is reallocated only while it is not locked: its address may change.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
DWORD GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

// Local blocks: the same services for the short-lived arrays of one operation.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags);
void* LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
UINT LocalSize(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);

// Procedure instances exist for the program's sake: one data segment per
// process makes the instance the procedure itself.
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE instance);
void FreeProcInstance(FARPROC procedure);

// The DOS path of the running program's executable (through the drive map);
// answers its length, 0 when it does not fit the buffer or no drive holds it.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

// Starts a program and does not wait for it. The command line is split at
// blanks: the first word is the program (a DOS path, or a bare name looked
// for in the current DOS directory and then on PATH); every further word
// that names an existing DOS file or directory goes to it as its host path,
// the others as they stand; no shell sees any of it. The program runs in
// the host folder of the current DOS directory. Answers 33 or more when it
// started; 2 when there is no such program, 3 when its directory does not
// exist, 11 when it is no program this system can run, 0 when no process
// could be made.
UINT WinExec(LPCSTR command_line, UINT show);

// The program's entry point, called by the platform's own main with its
// instance, the previous instance (none for the first running one), the
// command tail and the show state; its result is the process's exit status.
int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

#pragma GCC visibility pop
