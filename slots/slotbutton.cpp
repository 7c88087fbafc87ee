// Slot buttons. An icon extracted from a file belongs to the program and is
// destroyed when it is replaced; stock icons and the one DOS icon are
// shared and never destroyed per slot.
#include "slots/slotbutton.h"

#include "app/globals.h"
#include "app/resultlist.h"
#include "slots/launch.h"
#include "win16/gdi.h"
#include "win16/shell.h"

void RefreshSlotIcon(int slot) {
  const AppSlot* s = &AppSlots[slot];
  HICON icon;

  if (SlotIconOwned[slot] == 1 && SlotIcons[slot]) {
    DestroyIcon(SlotIcons[slot]);
    SlotIconOwned[slot] = 0;
  }
  if (s->iconFile[0] == '\0') {
    SlotIcons[slot] = LoadIcon(NULL, MAKEINTRESOURCE(IDI_ASTERISK));
    return;
  }
  // A negative position (a result file may hold one) would ask for the
  // number of icons rather than an icon: there is no icon there.
  icon = s->iconIndex < 0 ? HICON() : ExtractIcon(ProgramInstance, s->iconFile, (UINT)s->iconIndex);
  if (icon.value > 1) {
    SlotIcons[slot] = icon;
    SlotIconOwned[slot] = 1;
  } else if (icon.value == 1 && IsExecutableName(s->commandLine)) {
    // A program for DOS carries no icon of its own.
    if (!SharedDosIcon) SharedDosIcon = LoadIcon(ProgramInstance, "DosIcon");
    SlotIcons[slot] = SharedDosIcon;
  } else {
    SlotIcons[slot] = LoadIcon(NULL, MAKEINTRESOURCE(IDI_QUESTION));
  }
}

// The button's face, raised or pressed, in coordinates from its top-left
// corner; each polyline colours up to, not including, its end point.
static void DrawFace(HDC hdc, int slot, BOOL pressed, HBRUSH face, HPEN highlight, HPEN shadow) {
  RECT place;
  GetSlotButtonRect(slot, &place);
  const int s = place.right - place.left;
  HGDIOBJ oldBrush = SelectObject(hdc, face);
  HGDIOBJ oldPen;
  int k;

  Rectangle(hdc, 0, 0, s, s);
  SelectObject(hdc, oldBrush);
  DrawIcon(hdc, pressed ? 5 : 3, pressed ? 5 : 3, SlotIcons[slot]);
  oldPen = SelectObject(hdc, shadow);
  if (pressed) {
    const POINT line[3] = {{1, s - 2}, {1, 1}, {s - 1, 1}};
    Polyline(hdc, line, 3);
  } else {
    for (k = 0; k < 2; k++) {
      const POINT line[3] = {{1 + k, s - 2 - k}, {s - 2 - k, s - 2 - k}, {s - 2 - k, k}};
      Polyline(hdc, line, 3);
    }
    SelectObject(hdc, highlight);
    for (k = 0; k < 2; k++) {
      const POINT line[3] = {{1 + k, s - 3 - k}, {1 + k, 1 + k}, {s - 2 - k, 1 + k}};
      Polyline(hdc, line, 3);
    }
  }
  SelectObject(hdc, oldPen);
}

void DrawSlotButton(const DRAWITEMSTRUCT* item) {
  const int slot = (int)item->CtlID - 200;
  HBRUSH face;
  HPEN highlight, shadow;

  if (slot < 0 || slot > 2) return;
  face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  switch (item->itemAction) {
    case ODA_DRAWENTIRE: DrawFace(item->hDC, slot, FALSE, face, highlight, shadow); break;
    case ODA_SELECT: DrawFace(item->hDC, slot, (item->itemState & ODS_SELECTED) != 0, face, highlight, shadow); break;
    case ODA_FOCUS: {
      RECT r = item->rcItem;
      const int dx = (r.right - r.left) / 16, dy = (r.bottom - r.top) / 16;
      r.left += dx;
      r.right -= dx;
      r.top += dy;
      r.bottom -= dy;
      DrawFocusRect(item->hDC, &r);
      break;
    }
  }
  DeleteObject(face);
  DeleteObject(highlight);
  DeleteObject(shadow);
}
