// The fonts of the controls and the layout of the main window. The list box
// stays at (0, 46) under the buttons, spans the client width and ends at its
// last whole line; the window is fitted around it. The list's height is its
// lines plus its own border, so that every line it is given shows whole.
#include "app/layout.h"
#include "app/resultlist.h"

static void ReadTextHeight(void) {
  TEXTMETRIC tm;
  HWND list = ResultList();
  HDC hdc = GetDC(list);
  GetTextMetrics(hdc, &tm);
  ReleaseDC(list, hdc);
  WindowLayout.textHeight = (short)tm.tmHeight;
}

// The list box's border, top and bottom: what its window has that its
// client area has not.
static short ListBorderHeight(void) {
  RECT outer, client;
  HWND list = ResultList();

  GetWindowRect(list, &outer);
  GetClientRect(list, &client);
  return (short)((outer.bottom - outer.top) - client.bottom);
}

static short LinesHeight(int lines) { return (short)(lines * WindowLayout.textHeight + ListBorderHeight()); }

void CreateControlFonts(void) {
  int row;

  ListFont = CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, "System");
  SendMessage(ResultList(), WM_SETFONT, ListFont.value, MAKELONG(TRUE, 0));
  ButtonFont = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, DEFAULT_PITCH, "標準ゴシック");
  for (row = 3; row <= 5; row++) {
    SendMessage(ChildControlTable[row].window, WM_SETFONT, ButtonFont.value, MAKELONG(TRUE, 0));
  }
}

// The non-client allowances are taken from the window's real outer and
// client sizes, so that the size a move sets comes back unchanged in the
// size message it causes, however wide the frame or the menu bar is.
static void ReadNonClientSizes(HWND hwnd) {
  RECT outer, client;

  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  WindowLayout.captionHeight = (short)GetSystemMetrics(SM_CYCAPTION);
  WindowLayout.menuHeight = (short)GetSystemMetrics(SM_CYMENU);
  WindowLayout.frameWidth = (short)((outer.right - outer.left) - client.right);
  WindowLayout.frameHeight =
      (short)((outer.bottom - outer.top) - client.bottom - WindowLayout.captionHeight - WindowLayout.menuHeight);
}

static short NonClientHeight(void) {
  return (short)(WindowLayout.frameHeight + WindowLayout.menuHeight + WindowLayout.captionHeight);
}

static void MoveList(void) { MoveWindow(ResultList(), 0, 46, WindowLayout.listWidth, WindowLayout.listHeight, TRUE); }

static void MoveMainWindow(HWND hwnd) {
  RECT outer;

  GetWindowRect(hwnd, &outer);
  MoveWindow(hwnd, outer.left, outer.top, WindowLayout.windowWidth, WindowLayout.windowHeight, TRUE);
}

// Fits the window around the list, top-left corner unchanged; the window
// cannot be made narrower than it is now nor lower than five lines.
static void FitWindowToList(HWND hwnd) {
  ReadNonClientSizes(hwnd);
  WindowLayout.windowHeight = (short)(NonClientHeight() + WindowLayout.listHeight + 46);
  WindowLayout.windowWidth = (short)(WindowLayout.frameWidth + WindowLayout.listWidth);
  WindowLayout.minimumWidth = WindowLayout.windowWidth;
  MoveMainWindow(hwnd);
  WindowLayout.minimumHeight = (short)(LinesHeight(5) + NonClientHeight() + 46);
}

void LayOutMainWindow(HWND hwnd) {
  RECT client;

  ReadTextHeight();
  WindowLayout.listHeight = LinesHeight(5);
  GetClientRect(ResultList(), &client);
  WindowLayout.listWidth = (short)(client.right + 1);
  MoveList();
  FitWindowToList(hwnd);
}

void FitListToLines(HWND hwnd, int entries) {
  int lines = entries;

  if (lines < 5) {
    lines = 5;
  } else if (lines > 15) {
    lines = (WindowLayout.lineCount > 15 && WindowLayout.lineCount < entries) ? WindowLayout.lineCount : 15;
  }
  ReadTextHeight();
  WindowLayout.listHeight = LinesHeight(lines);
  WindowLayout.lineCount = (short)lines;
  MoveList();
  FitWindowToList(hwnd);
}

short FollowWindowSize(HWND hwnd, WPARAM sizeType, int clientWidth, int clientHeight) {
  short width, height;

  if (sizeType == SIZE_MINIMIZED || sizeType == SIZE_MAXSHOW || sizeType == SIZE_MAXHIDE) return 0;
  width = (short)(clientWidth + WindowLayout.frameWidth);
  height = (short)(clientHeight + NonClientHeight());
  if (width == WindowLayout.windowWidth && height == WindowLayout.windowHeight) return 0;

  WindowLayout.windowWidth = width < WindowLayout.minimumWidth ? WindowLayout.minimumWidth : width;
  WindowLayout.windowHeight = height < WindowLayout.minimumHeight ? WindowLayout.minimumHeight : height;
  WindowLayout.listHeight = (short)(WindowLayout.windowHeight - NonClientHeight() - 46);
  WindowLayout.lineCount = (short)((WindowLayout.listHeight - ListBorderHeight()) / WindowLayout.textHeight);
  WindowLayout.listHeight = LinesHeight(WindowLayout.lineCount);
  WindowLayout.listWidth = (short)(WindowLayout.windowWidth - WindowLayout.frameWidth);
  MoveList();
  WindowLayout.windowHeight = (short)(NonClientHeight() + WindowLayout.listHeight + 46);
  MoveMainWindow(hwnd);
  return 1;
}
