// The main window procedure: the creation of the window's contents, the
// command table, the focus hand-back, and files dropped on the window.
#include "app/mainwnd.h"

#include <cstring>

#include "app/controls.h"
#include "app/globals.h"
#include "app/layout.h"
#include "app/aboutdlg.h"
#include "app/confirm.h"
#include "app/optiondlg.h"
#include "app/resultlist.h"
#include "listfile/datafile.h"
#include "listfile/remove.h"
#include "listfile/resultfile.h"
#include "listfile/sort.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/searchdlg.h"
#include "search/textutil.h"
#include "slots/dragout.h"
#include "slots/launch.h"
#include "slots/register.h"
#include "slots/slotbutton.h"
#include "win16/shell.h"

// Receives the main window's messages and hands each to the part of the program that does the
// work. Creation builds the controls and loads the first list; commands from menus, buttons and
// the list meet in one switch; a dropped file goes either to the slot under it or to the list.
// Whatever would replace the list or end the program first asks ConfirmSaveChanges and goes on
// only when it answers 0. WM_CREATE arrives while CreateWindow is still running, so the creation
// code uses its own window parameter, as MainWindow is not yet set.
static LRESULT OnCreate(HWND hwnd) {
  int i;

  // The controls come first: the button refresh, the fonts and the layout all use the window
  // handles this call stores in the table.
  uCreateWindow(ProgramInstance, hwnd, ChildControlTable);
  RefreshSlotButtons(-1);
  CreateControlFonts();
  LayOutMainWindow(hwnd);
  if (CurrentResultPath[0] != '\0') {
    // A file named on the command line that did not load is not the list's file.
    if (OpenResultFile(hwnd, 1) != 0) {
      std::memset(CurrentResultPath, 0, sizeof CurrentResultPath);
      std::memset(CurrentResultName, 0, sizeof CurrentResultName);
    }
  } else if (HistoryShown == 1) {
    LoadSavedPathHistory(hwnd);
  }
  DragAcceptFiles(hwnd, TRUE);
  UpdateSortMenuChecks(hwnd);
  // Posted rather than sent, so the search dialog opens from the message loop, after creation has
  // finished.
  if (StartWithSearch == 1) PostMessage(hwnd, WM_COMMAND, IDC_SEARCH, 0);
  for (i = 0; i < 3; i++) RefreshSlotIcon(i);
  return 0;
}

static LRESULT OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDM_NEWSEARCH: StartNewSearchInstance(); return 0;
    case IDM_OPEN:
      if (ConfirmSaveChanges(hwnd) == 0) OpenResultFile(hwnd, 0);
      return 0;
    case IDM_SAVE: SaveResultFile(hwnd, 1); return 0;
    case IDM_SAVEAS: SaveResultFile(hwnd, 0); return 0;
    case IDM_EXIT:
    case IDC_EXIT:
      // DestroyWindow does not send WM_CLOSE, so the save question is not asked a second time.
      if (ConfirmSaveChanges(hwnd) == 0) DestroyWindow(hwnd);
      return 0;
    case IDM_ABOUT: ShowAboutDialog(hwnd); return 0;
    case IDM_SORTPATH:
    case IDM_SORTNAME:
      SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_WAIT)));
      SortResultList(hwnd, LOWORD(wParam) == IDM_SORTPATH ? 1 : 2);
      SetCursor(LoadCursor(NULL, MAKEINTRESOURCE(IDC_ARROW)));
      return 0;
    case IDM_CLEARSELECTED:
      RemoveSelectedEntries(hwnd);
      SetFocus(ResultList());
      return 0;
    case IDM_DELETESELECTED: DeleteSelectedFiles(hwnd, ResultList()); return 0;
    case IDM_REGISTERSLOT1:
    case IDM_REGISTERSLOT2:
    // The subtraction turns the command into slot 0 to 2, which needs the three ids to be
    // consecutive.
    case IDM_REGISTERSLOT3: UseSlot(hwnd, LOWORD(wParam) - IDM_REGISTERSLOT1, FALSE); return 0;
    case IDC_SLOT1:
    case IDC_SLOT2:
    case IDC_SLOT3:
      // A right click passes FALSE, the same as the register commands above; a left click passes
      // TRUE.
      UseSlot(hwnd, LOWORD(wParam) - IDC_SLOT1, SlotRightClick == 0);
      // The focus next handed back by the main window goes to the list, not to the slot button.
      CurrentControl = 6;
      return 0;
    case IDC_OPTIONS:
      ShowOptionsDialog(hwnd);
      SetFocus(ResultList());
      return 0;
    case IDC_SEARCH:
      OpenSearchDialog(hwnd);
      SetFocus(ResultList());
      return 0;
    case IDC_RESULTLIST:
      if (HIWORD(lParam) == LBN_DBLCLK) OpenCurrentItem(hwnd, ResultList());
      return 0;
    case IDM_DRAGFILES: DragSelectedFiles(hwnd, ResultList()); return 0;
  }
  return DefWindowProc(hwnd, WM_COMMAND, wParam, lParam);
}

// The slot whose 38-pixel square holds the point, or -1.
static int SlotAtPoint(POINT pt) {
  int slot;

  for (slot = 0; slot < 3; slot++) {
    const ChildControl* c = &ChildControlTable[slot];
    // Both edges are inclusive: slot 0 covers 4 to 41, and the gap before slot 1 at 44 belongs to
    // no slot.
    if (pt.x >= c->x && pt.x <= c->x + c->width - 1 && pt.y >= c->y && pt.y <= c->y + c->width - 1) return slot;
  }
  return -1;
}

// The slot's record is filled from the dropped program and offered for
// registration; a cancelled registration leaves the slot as it was.
static void DropOnSlot(HWND hwnd, int slot) {
  AppSlot* s = &AppSlots[slot];

  // The live record is overwritten before the registration dialog runs, so this copy is the only
  // way back after a cancel.
  SlotBackup = *s;
  std::memset(s, 0, sizeof *s);
  s->showCmd = SW_SHOWNORMAL;
  CopyText(s->commandLine, sizeof s->commandLine, DropPath);
  // DropPath receives the bare file name here and loses the full path, which is why the command
  // line was copied out first.
  SplitPath(s->commandLine, DropPath, s->workDir);
  CopyText(s->iconFile, sizeof s->iconFile, s->commandLine);
  s->iconIndex = 0;
  if (RegisterSlot(hwnd, slot) != 0) *s = SlotBackup;
  RefreshSlotIcon(slot);
}

// The dropped file becomes the list's result file.
static void DropAsResultFile(HWND hwnd) {
  char previous[256];  // as long as CurrentResultPath, so that any path fits

  if (ConfirmSaveChanges(hwnd) != 0) return;
  // Only the path is kept; if opening fails, the name part is derived from it again.
  CopyText(previous, sizeof previous, CurrentResultPath);
  CopyText(CurrentResultPath, sizeof CurrentResultPath, DropPath);
  SplitPath(CurrentResultPath, CurrentResultName, DropPath);
  if (OpenResultFile(hwnd, 1) != 0) {
    CopyText(CurrentResultPath, sizeof CurrentResultPath, previous);
    SplitPath(CurrentResultPath, CurrentResultName, DropPath);
  }
  SetActiveWindow(hwnd);
}

static LRESULT OnDropFiles(HWND hwnd, HDROP drop) {
  char ignored[100];
  POINT pt;
  UINT count, i;
  int slot;

  if (!DragQueryPoint(drop, &pt)) {
    // The drop handle is released on this early way out too; a drop outside the client area is
    // otherwise ignored.
    DragFinish(drop);
    return 0;
  }
  slot = SlotAtPoint(pt);
  count = DragQueryFile(drop, 0xFFFF, NULL, 0);
  // The path must be copied before DragFinish, which frees the memory behind the handle.
  DragQueryFile(drop, 0, DropPath, sizeof DropPath);
  for (i = 1; i < count; i++) DragQueryFile(drop, i, ignored, sizeof ignored);  // only the first is used
  DragFinish(drop);

  if (slot >= 0) {
    DropOnSlot(hwnd, slot);
  } else {
    DropAsResultFile(hwnd);
  }
  return 0;
}

LRESULT CALLBACK WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY:
      DragAcceptFiles(hwnd, FALSE);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      // Fitting the window moves it and causes another size message; that one finds the sizes
      // already equal, answers 0 and ends the recursion.
      if (FollowWindowSize(hwnd, wParam, (short)LOWORD(lParam), (short)HIWORD(lParam))) return 0;
      break;
    case WM_CLOSE:
      // Returning 0 keeps the window open; otherwise the default procedure destroys it.
      if (ConfirmSaveChanges(hwnd) != 0) return 0;
      break;
    // The main window keeps no focus itself but gives it to the control that last had it.
    case WM_SETFOCUS: SetFocus(ChildControlTable[CurrentControl].window); return 0;
    case WM_DRAWITEM: DrawSlotButton((const DRAWITEMSTRUCT*)lParam); return 1;
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* mis = (MEASUREITEMSTRUCT*)lParam;
      mis->itemWidth = 38;
      mis->itemHeight = 38;
      return 0;
    }
    case WM_VKEYTOITEM:
      if (LOWORD(wParam) == VK_RETURN && (HWND)LOWORD(lParam) == ResultList()) {
        OpenCurrentItem(hwnd, ResultList());
        return -1;  // the list box goes on with its own handling of the key
      }
      break;
    case WM_COMMAND: return OnCommand(hwnd, wParam, lParam);
    case WM_DROPFILES: return OnDropFiles(hwnd, HDROP(LOWORD(wParam)));
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
