// The main window's control table, its creation, and the subclass procedure
// that gives the controls what a dialog manager would: there is none behind
// the main window.
#include "app/controls.h"

#include "app/winmain.h"
#include "res/resource.h"
#include "search/textutil.h"

// Turns a table of rows into the main window's child controls and then filters their input.
// Creation stores each window handle, and the procedure it replaces, in the control's row. The
// shared subclass procedure later finds that row as control id minus 200, adjusts or acts on the
// message, and passes it on to the stored procedure. Row order and control ids must therefore stay
// in step. CurrentControl, SlotRightClick and DragArmed carry what was seen here to the main
// window's procedure and to later messages.
#define SLOT_STYLE   (WS_CHILD | WS_VISIBLE | WS_GROUP | BS_OWNERDRAW)
#define BUTTON_STYLE (WS_CHILD | WS_VISIBLE | WS_GROUP | BS_PUSHBUTTON)
#define LIST_STYLE                                                                                                    \
  (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_GROUP | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_MULTIPLESEL | \
   LBS_USETABSTOPS | LBS_WANTKEYBOARDINPUT | LBS_EXTENDEDSEL)

// The subclassProc column is empty here; WinMain fills it for the seven real rows before the main
// window is created. The last row only ends the creation loop.
ChildControl ChildControlTable[8] = {
    {0, NULL, "BUTTON", "", SLOT_STYLE, 4, 4, 38, 38, IDC_SLOT1, NULL, NULL, NULL},
    {0, NULL, "BUTTON", "", SLOT_STYLE, 44, 4, 38, 38, IDC_SLOT2, NULL, NULL, NULL},
    {0, NULL, "BUTTON", "", SLOT_STYLE, 84, 4, 38, 38, IDC_SLOT3, NULL, NULL, NULL},
    {0, NULL, "BUTTON", "ｵﾌﾟｼｮﾝ...", BUTTON_STYLE, 126, 4, 80, 28, IDC_OPTIONS, NULL, NULL, NULL},
    {0, NULL, "BUTTON", "検索(&K)...", BUTTON_STYLE, 208, 4, 80, 28, IDC_SEARCH, NULL, NULL, NULL},
    {0, NULL, "BUTTON", "終了(&X)", BUTTON_STYLE, 290, 4, 60, 28, IDC_EXIT, NULL, NULL, NULL},
    {0, NULL, "LISTBOX", "", LIST_STYLE, 0, 46, 353, 280, IDC_RESULTLIST, NULL, NULL, NULL},
    {-1, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL},
};

short uCreateWindow(HINSTANCE instance, HWND parent, ChildControl* table) {
  char text[200];
  int row;

  for (row = 0; table[row].endMarker != -1; row++) {
    ChildControl* c = &table[row];
    c->window = CreateWindow(c->className, c->text, c->style, c->x, c->y, c->width, c->height, parent, HMENU(c->id),
                             instance, c->createData);
    // A control that fails leaves NULL in its row, and the rows after it are still created.
    if (!c->window) {
      FormatText(text, sizeof text, "ウィンドウ作成異常 [%d][%s]", row, c->className);
      ShowErrorBox(text, "uCreateWindow");
      continue;
    }
    if (c->subclassProc) {
      // The old procedure is stored before the new one is installed, because PassOn needs it from
      // the first message the subclass receives.
      c->previousProc = (WINDOWPROC)GetWindowLong(c->window, GWL_WNDPROC);
      SetWindowLong(c->window, GWL_WNDPROC, (LONG_PTR)c->subclassProc);
    }
    ShowWindow(c->window, SW_SHOW);
  }
  return 0;
}

static LRESULT PassOn(short index, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(ChildControlTable[index].previousProc, hwnd, message, wParam, lParam);
}

static LRESULT OnKey(short index, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CurrentControl = index;
  if (wParam == VK_TAB) {
    // Key down, key up and character messages all come here; moving on key down alone makes one
    // press move one step.
    if (message == WM_KEYDOWN) {
      // Shift+Tab goes back one control, as a person expects.
      const short next = (short)((GetKeyState(VK_SHIFT) < 0) ? (index + 6) % 7 : (index + 1) % 7);
      // Adding 6 modulo 7 steps back without going negative: from 0 it gives 6, and forward from 6
      // it gives 0.
      SetFocus(ChildControlTable[next].window);
    }
  } else if (wParam == VK_RETURN && index <= 5) {
    wParam = VK_SPACE;  // a button takes Enter as the space bar and clicks
  }
  return PassOn(index, hwnd, message, wParam, lParam);
}

static LRESULT OnMouseMove(short index, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (index == 6 && DragArmed) {
    // Disarmed before the drag command, which SendMessage runs to its end, so a mouse move
    // arriving meanwhile cannot start a second drag.
    DragArmed = 0;
    PassOn(index, hwnd, WM_LBUTTONUP, wParam, lParam);  // the list ends its own tracking
    SendMessage(MainWindow, WM_COMMAND, IDM_DRAGFILES, 0);
    return 0;
  }
  return PassOn(index, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK TABSTOPSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const short index = (short)(GetDlgCtrlID(hwnd) - 200);

  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return OnKey(index, hwnd, message, wParam, lParam);
    // Remembered so that the main window can hand the focus back to this control.
    case WM_SETFOCUS: CurrentControl = index; break;
    case WM_LBUTTONDOWN:
      if (index == 6) DragArmed = 1;
      break;
    case WM_MOUSEMOVE: return OnMouseMove(index, hwnd, message, wParam, lParam);
    case WM_LBUTTONUP:
      DragArmed = 0;
      if (index <= 2) SlotRightClick = 0;
      break;
    case WM_RBUTTONDOWN:
      if (index <= 2) message = WM_LBUTTONDOWN;  // the button shows pressed
      break;
    case WM_RBUTTONUP:
      if (index <= 2) {
        SlotRightClick = 1;
        message = WM_LBUTTONUP;  // the button clicks with the mark already set
      }
      break;
  }
  return PassOn(index, hwnd, message, wParam, lParam);
}
