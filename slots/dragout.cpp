// Dragging files out of the result list. The drag polls: it takes every
// message that waits, then looks at the pointer and the left button. The
// block it posts is the dropped-files form other programs read.
#include "slots/dragout.h"

#include <cstring>

#include "app/globals.h"
#include "app/resultlist.h"
#include "search/resultline.h"
#include "win16/shell.h"

// A block stays below 64 KB: its sizes and offsets are 16-bit words.
#define DROP_BLOCK_LIMIT 0xFFFF

HGLOBAL CreateDropBlock(POINT at, BOOL inNonClient) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 9);
  BYTE* p;

  if (!block) return NULL;
  p = (BYTE*)GlobalLock(block);
  p[0] = 8;
  p[2] = LOBYTE((WORD)at.x);
  p[3] = HIBYTE((WORD)at.x);
  p[4] = LOBYTE((WORD)at.y);
  p[5] = HIBYTE((WORD)at.y);
  p[6] = inNonClient ? 1 : 0;
  GlobalUnlock(block);
  return block;
}

HGLOBAL AppendDropFile(HGLOBAL block, LPCSTR path) {
  const BYTE* p = (const BYTE*)GlobalLock(block);
  DWORD end = (DWORD)(p[0] | (p[1] << 8));
  HGLOBAL grown;

  while (p[end] != 0) end += (DWORD)std::strlen((const char*)p + end) + 1;
  GlobalUnlock(block);
  const DWORD size = end + (DWORD)std::strlen(path) + 2;
  if (size > DROP_BLOCK_LIMIT) return NULL;  // never a wrapped-around size
  grown = GlobalReAlloc(block, size, GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT);
  if (!grown) return NULL;
  BYTE* q = (BYTE*)GlobalLock(grown);
  std::memcpy(q + end, path, std::strlen(path) + 1);
  GlobalUnlock(grown);
  return grown;
}

// The top level under the screen point, and whether it takes the files:
// its own style decides; on the main window only a slot button does.
static HWND DropTarget(POINT screen, BOOL* accepts) {
  HWND target = WindowFromPoint(screen);
  HWND up;
  int slot;

  while (target && (up = GetParent(target)) != NULL) target = up;
  *accepts = target && IsWindow(target) && (GetWindowLong(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  if (*accepts && target == MainWindow) {
    POINT client = screen;
    ScreenToClient(MainWindow, &client);
    *accepts = FALSE;
    for (slot = 0; slot < 3; slot++) {
      RECT place;
      GetSlotButtonRect(slot, &place);
      if (PtInRect(&place, client)) *accepts = TRUE;
    }
  }
  return target;
}

// The selected paths in list order into a new block; none on any failure.
static HGLOBAL BuildDropBlock(HWND list, LONG count, POINT at, BOOL inNonClient) {
  HGLOBAL block = CreateDropBlock(at, inNonClient);
  HGLOBAL positions;
  LONG i;

  if (!block) return NULL;
  positions = GetSelectedPositions(list, count);
  if (!positions) {
    GlobalFree(block);
    return NULL;
  }
  int* index = (int*)GlobalLock(positions);
  for (i = 0; i < count && block; i++) {
    HGLOBAL grown;
    SendMessage(list, LB_GETTEXT, (WPARAM)index[i], (LPARAM)LineBuffer);
    if (ResultOrder != 1) ResultLineToPath(LineBuffer);
    grown = AppendDropFile(block, LineBuffer);
    if (!grown) GlobalFree(block);
    block = grown;
  }
  GlobalUnlock(positions);
  GlobalFree(positions);
  return block;
}

void DragSelectedFiles(HWND hwnd, HWND list) {
  const LONG count = (LONG)SendMessage(list, LB_GETSELCOUNT, 0, 0);
  HCURSOR notAllowed, single, multiple;
  HWND target = NULL;
  BOOL accepts = FALSE;
  POINT at;
  MSG msg;

  if (count <= 0) return;
  notAllowed = LoadCursor(ProgramInstance, "DRPFIL_NOTALLOWED");
  single = LoadCursor(ProgramInstance, "DRPFIL_SINGLE");
  multiple = LoadCursor(ProgramInstance, "DRPFIL_MULTIPLE");
  SetCapture(hwnd);
  for (;;) {
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    GetCursorPos(&at);
    target = DropTarget(at, &accepts);
    SetCursor(accepts ? (count == 1 ? single : multiple) : notAllowed);
    if (GetAsyncKeyState(VK_LBUTTON) >= 0) break;  // the button is up
  }
  ReleaseCapture();
  DestroyCursor(notAllowed);
  DestroyCursor(single);
  DestroyCursor(multiple);
  if (!accepts) return;

  const BOOL inNonClient = SendMessage(target, WM_NCHITTEST, 0, MAKELONG((WORD)at.x, (WORD)at.y)) != HTCLIENT;
  ScreenToClient(target, &at);
  HGLOBAL block = BuildDropBlock(list, count, at, inNonClient);
  // Once posted the block is the receiver's; a post that fails leaves it ours.
  if (block && !PostMessage(target, WM_DROPFILES, block.value, 0)) GlobalFree(block);
}
