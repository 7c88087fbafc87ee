// The result list's named doors: see resultlist.h.
#include "app/resultlist.h"

#include "app/globals.h"
#include "search/textutil.h"

HWND ResultList(void) { return ChildControlTable[6].window; }

HWND SlotButton(int slot) { return ChildControlTable[slot].window; }

void ShowResultCaption(HWND hwnd) {
  FormatText(LineBuffer, sizeof LineBuffer, "Tamrod : (%s) (%s)", SearchPattern, CurrentResultName);
  SetWindowText(hwnd, LineBuffer);
}

HGLOBAL GetSelectedPositions(HWND list, LONG count) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (DWORD)count * sizeof(int));
  if (!block) return NULL;
  SendMessage(list, LB_GETSELITEMS, (WPARAM)count, (LPARAM)(int*)GlobalLock(block));
  GlobalUnlock(block);
  return block;
}
