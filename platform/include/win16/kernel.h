// KERNEL: global and local memory, procedure instances.
#pragma once

#include "win16/types.h"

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
