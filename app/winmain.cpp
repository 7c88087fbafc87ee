// The entry point: the command line becomes the start state, the first
// instance registers the class, the main window is made and the message
// loop runs with the accelerators; after it, what the window made is freed.
#include "app/winmain.h"

#include <cstring>

#include "app/controls.h"
#include "app/globals.h"
#include "app/mainwnd.h"
#include "res/resource.h"
#include "search/resultline.h"
#include "search/textutil.h"
#include "slots/appslot.h"
#include "win16/kernel.h"

// Starts the program, runs its message loop and frees what is left at the end. WinMain first turns
// the command line into global state, because creating the main window already reads it: the
// window's creation code opens the named file, shows the history or posts the search command. The
// loop ends when the window's destruction posts the quit message.
void ShowErrorBox(LPCSTR text, LPCSTR title) {
  MessageBeep(MB_ICONHAND);
  MessageBox(NULL, text, title, MB_OK | MB_ICONHAND);
}

static void ReadCommandTail(LPSTR tail) {
  if (tail[0] == '\0') return;
  // Only a tail of exactly "/I" asks for a search; anything else is taken as a file path and cut
  // to its first word.
  if (std::strcmp(tail, "/I") == 0) {
    StartWithSearch = 1;
    return;
  }
  CopyText(CurrentResultPath, sizeof CurrentResultPath, tail);
  TrimToFirstWord(CurrentResultPath);
  // LineBuffer merely takes the directory part, which is not used.
  SplitPath(CurrentResultPath, CurrentResultName, LineBuffer);
}

static BOOL RegisterMainClass(void) {
  WNDCLASS wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = ProgramInstance;
  wc.hIcon = LoadIcon(ProgramInstance, "IconAbout");
  wc.hCursor = LoadCursor(NULL, MAKEINTRESOURCE(IDC_ARROW));
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszMenuName = "Tamrod";
  wc.lpszClassName = "Tamrod";
  return RegisterClass(&wc);
}

static void FreeWindowResources(void) {
  int slot;

  DeleteObject(ListFont);
  DeleteObject(ButtonFont);
  if (SharedDosIcon) DestroyIcon(SharedDosIcon);
  for (slot = 0; slot < 3; slot++) {
    // Only icons extracted for a slot are destroyed here. The shared icon may be shown by several
    // slots and is destroyed once, above.
    if (SlotIconOwned[slot] == 1 && SlotIcons[slot]) {
      DestroyIcon(SlotIcons[slot]);
      SlotIconOwned[slot] = 0;
    }
  }
  if (StartDirBlock) {
    GlobalFree(StartDirBlock);
    StartDirBlock = NULL;
  }
  UnregisterClass("Tamrod", ProgramInstance);
}

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow) {
  MSG msg;
  HACCEL accelerators;
  int row;

  ProgramInstance = hInstance;
  GetModuleFileName(hInstance, ModulePath, sizeof ModulePath);
  ReadCommandTail(lpszCmdLine);

  // Later instances skip this block: they use the class already registered and do not start with
  // the history.
  if (!hPrevInstance) {
    if (CurrentResultName[0] == '\0') HistoryShown = 1;
    if (!RegisterMainClass()) {
      LoadString(ProgramInstance, IDS_CLASSERROR, MessageText, sizeof MessageText);
      ShowErrorBox(MessageText, "Tamrod");
      return 1;
    }
  }

  // Must come before CreateWindow, whose WM_CREATE handling creates the controls and reads this
  // field. The end row is left out.
  for (row = 0; row < 7; row++) ChildControlTable[row].subclassProc = TABSTOPSUBCLASSPROC;

  MainWindow =
      CreateWindow("Tamrod", "Tamrod", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                   CW_USEDEFAULT, CW_USEDEFAULT, 353, 370, NULL, NULL, ProgramInstance, NULL);
  if (!MainWindow) {
    LoadString(ProgramInstance, IDS_WINDOWERROR, MessageText, sizeof MessageText);
    ShowErrorBox(MessageText, "Tamrod");
    return 1;
  }
  ShowWindow(MainWindow, nCmdShow);
  UpdateWindow(MainWindow);

  accelerators = LoadAccelerators(ProgramInstance, "Tamrod");
  while (GetMessage(&msg, NULL, 0, 0)) {
    // A translated accelerator has already been delivered as a command, so dispatching the key as
    // well would handle it twice.
    if (!TranslateAccelerator(MainWindow, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  // The windows are gone by now, so no control still uses the fonts.
  FreeWindowResources();
  return (int)msg.wParam;
}
