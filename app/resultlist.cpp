// The result list's named doors: see resultlist.h.
#include "app/resultlist.h"

#include "app/globals.h"
#include "res/resource.h"
#include "search/textutil.h"
#include "slots/slotbutton.h"

// Gives the other parts access to the list, slot buttons, caption and sort menu without knowing
// the control table. It reads the handles that control creation stored, so the calls are useful
// only after that.
HWND ResultList(void) { return ChildControlTable[6].window; }

HWND SlotButton(int slot) { return ChildControlTable[slot].window; }

void GetSlotButtonRect(int slot, RECT* rect) {
  const ChildControl* c = &ChildControlTable[slot];
  // Right and bottom are exclusive: slot 0 gives 4, 4, 42, 42.
  SetRect(rect, c->x, c->y, c->x + c->width, c->y + c->width);
}

void RefreshSlotButtons(int slot) {
  int i;

  for (i = 0; i < 3; i++) {
    if (slot != -1 && slot != i) continue;
    UpdateWindow(ChildControlTable[i].window);
    InvalidateRect(ChildControlTable[i].window, NULL, TRUE);
    RefreshSlotIcon(i);
  }
}

void UpdateSortMenuChecks(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);

  CheckMenuItem(menu, IDM_SORTPATH, MF_BYCOMMAND | (ResultOrder == 1 ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, IDM_SORTNAME, MF_BYCOMMAND | (ResultOrder == 1 ? MF_UNCHECKED : MF_CHECKED));
}

void ShowResultCaption(HWND hwnd) {
  FormatText(LineBuffer, sizeof LineBuffer, "Tamrod : (%s) (%s)", SearchPattern, CurrentResultName);
  SetWindowText(hwnd, LineBuffer);
}

HGLOBAL GetSelectedPositions(HWND list, LONG count) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (DWORD)count * sizeof(int));
  if (!block) return NULL;
  // The count limits how many positions are written, so it must match the block's size. The caller
  // receives the block unlocked and has to free it.
  SendMessage(list, LB_GETSELITEMS, (WPARAM)count, (LPARAM)(int*)GlobalLock(block));
  GlobalUnlock(block);
  return block;
}
