// USER: window classes and windows, the message queue, input, focus and
// capture, painting, the non-client area and system metrics, cursors and
// icons, window, dialog and control styles, string resources.
// The program's own window procedure is called WNDPROC, so the type of a
// window procedure is WINDOWPROC here.
#pragma once

#include "win16/types.h"

// styles.inc is a list of W16_STYLE(name, value) entries, and this definition turns each entry
// into a DWORD constant. The macro supplies the semicolon itself. It is undefined right after the
// include, so the name does not leak into the sources that include this header.
#define W16_STYLE(name, value) inline constexpr DWORD name = value;
#include "win16/styles.inc"
#undef W16_STYLE

// The platform's libraries export every function declared here (core/api.h).
#pragma GCC visibility push(default)

using WINDOWPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// Ends the message loop: GetMessage answers 0 when it takes this message from the queue, and
// PostQuitMessage is the usual way to cause it.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
// WM_NCCREATE reaches a window before WM_CREATE, and WM_NCDESTROY comes after WM_DESTROY, so data
// tied to the window is best released at WM_NCDESTROY.
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
// The non-client mouse messages carry a hit-test code in wParam and screen coordinates in lParam,
// where the client ones below carry key state and client coordinates.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// The SYS variants stand for keys pressed with Alt held. Passing them on to DefWindowProc keeps
// menu keys and Alt+F4 working.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;  // the middle button: an edit control pastes the selected text there
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
// Control and dialog messages start here and their numbers overlap: BM_SETCHECK, EM_SETSEL,
// LB_ADDSTRING and DM_SETDEFID are all 0x0401. Only the class of the receiving window decides the
// meaning, so a message sent to the wrong kind of control is misread, not rejected.
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE types, WM_ACTIVATE states
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM SIZE_MAXSHOW = 3;
inline constexpr WPARAM SIZE_MAXHIDE = 4;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND
inline constexpr WPARAM SC_SIZE = 0xF000;
// The system uses the low four bits of these command values itself, so mask wParam with 0xFFF0
// before comparing.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// WM_NCHITTEST answers
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTMENU = 5;
inline constexpr int HTVSCROLL = 7;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
// The eight sizing edges and corners run from 10 to 17 without a gap, so a range check from HTLEFT
// to HTBOTTOMRIGHT finds them; HTBORDER, 18, lies just outside.
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;

// Mouse key state in wParam
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

// Virtual keys
inline constexpr WORD VK_LBUTTON = 0x01;
inline constexpr WORD VK_RBUTTON = 0x02;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_F1 = 0x70;  // VK_F2 ... VK_F12 follow
// Function keys count up from VK_F1: F4 is 0x70 + 3 = 0x73 and F10 is 0x70 + 9 = 0x79.
inline constexpr WORD VK_F4 = 0x73;
inline constexpr WORD VK_F10 = 0x79;

// Class styles
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this style a window gets a second plain button-down message in place of the double-click
// one.
inline constexpr UINT CS_DBLCLKS = 0x0008;

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags make SetWindowPos ignore the matching arguments, so with SWP_NOMOVE the x and y
// passed do not matter.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr HWND HWND_TOP = nullptr;

// Get/SetWindowLong
inline constexpr int GWL_WNDPROC = -4;
// Negative indexes name the system's own window fields; indexes from 0 up address the extra bytes
// reserved through cbWndExtra.
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

// The cast makes this the signed value -32768. An int holding 0x8000, which is 32768, does not
// compare equal to it.
inline constexpr int CW_USEDEFAULT = static_cast<std::int16_t>(0x8000);

// PeekMessage
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// System metrics
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;

// System colours
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// Stock icons and cursors (numbers passed as resource names)
inline constexpr WORD IDI_APPLICATION = 32512;
inline constexpr WORD IDI_HAND = 32513;
inline constexpr WORD IDI_QUESTION = 32514;
inline constexpr WORD IDI_EXCLAMATION = 32515;
inline constexpr WORD IDI_ASTERISK = 32516;
// Icons and cursors both number from 32512, so the same value means IDI_APPLICATION to LoadIcon
// and IDC_ARROW to LoadCursor. Being WORDs, the numbers fit MAKEINTRESOURCE and are recognised by
// IS_INTRESOURCE.
inline constexpr WORD IDC_ARROW = 32512;
inline constexpr WORD IDC_IBEAM = 32513;
inline constexpr WORD IDC_WAIT = 32514;

// MessageBeep sounds, which are also the message box icons
inline constexpr UINT MB_ICONHAND = 0x0010;
// The icon values are numbers in one four-bit field, not separate flags: 0x0030 has the bits of
// both 0x0010 and 0x0020. Mask with 0x00F0 and compare; testing a single bit would take an
// exclamation for a question.
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;

// GetMessage or PeekMessage fills this in, TranslateMessage reads it to produce character
// messages, and DispatchMessage hands its first four fields to the window procedure. `pt` is in
// screen coordinates.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD platformChars;  // the platform's own: the text a key produces, for TranslateMessage
};
using LPMSG = MSG*;

// Describes a class for RegisterClass. Windows made from it share lpfnWndProc, the class extra
// bytes and the defaults for icon, cursor and background, while cbWndExtra bytes are set aside for
// each window separately.
struct WNDCLASS {
  UINT style;
  WINDOWPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Without a brush here, default processing does not erase the background, and the window has to
  // paint all of its client area itself.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// Reaches the window procedure through lParam of WM_NCCREATE and WM_CREATE. lpCreateParams is the
// `param` given to CreateWindow or CreateWindowEx, the usual way to hand a new window its own
// data.
struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // The order is the reverse of CreateWindow's x, y, cx, cy, so a positional initialiser written
  // in argument order would swap position and size.
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// BeginPaint fills this in and EndPaint needs the same structure back. rcPaint bounds the area to
// redraw, in client coordinates; a nonzero fErase means the background has still to be erased.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

// Window classes and windows
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
HWND CreateWindow(LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE instance, void* param);
// For a child window `menu` carries the control's id. HMENU is a type of its own here, so the id
// must be wrapped explicitly, as HMENU(5). A failed creation answers no handle.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int show);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
// GetWindowRect answers screen coordinates, while GetClientRect answers client ones, whose left
// and top are 0, so right and bottom are the client width and height.
void GetWindowRect(HWND hwnd, LPRECT rect);
void GetClientRect(HWND hwnd, LPRECT rect);
void ScreenToClient(HWND hwnd, LPPOINT point);
void ClientToScreen(HWND hwnd, LPPOINT point);
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);
HWND GetParent(HWND hwnd);
LONG_PTR GetWindowLong(HWND hwnd, int index);
// Answers the previous value. To subclass a window, store its procedure under GWL_WNDPROC and keep
// the old one for CallWindowProc. Values are pointer-sized: kept in a 32-bit LONG, a procedure
// address could lose its upper half.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
// A replaced window procedure is called through this for the messages the new one does not handle
// itself.
LRESULT CallWindowProc(WINDOWPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
void BringWindowToTop(HWND hwnd);

// Messages
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message and returns at once, where SendMessage returns only after the window
// procedure has answered. A pointer in lParam must therefore stay valid until the message is
// handled, which rules out locals of the posting function.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// With `first` and `last` both 0 there is no filter by message number. It waits until a message
// arrives, whereas PeekMessage answers FALSE at once when there is none.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Belongs before DispatchMessage: it turns key-down messages into WM_CHAR or WM_SYSCHAR, and
// without it typed text never reaches the controls as characters.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Input, focus, capture, cursor
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Sends mouse input to this window even when the pointer leaves it, so a drag sees its button-up.
// Pair it with ReleaseCapture, or other windows stay without mouse input.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
void GetCursorPos(LPPOINT point);
// Reports the key as it was at the message last taken from the queue, which suits message
// handlers; GetAsyncKeyState reports it at the moment of the call.
int GetKeyState(int vk);
int GetAsyncKeyState(int vk);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
BOOL DestroyCursor(HCURSOR cursor);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// For icons the program owns, such as those from ExtractIcon. That function can also answer the
// value 1, which tests true as a handle but is no icon, so check for it before drawing or
// destroying.
BOOL DestroyIcon(HICON icon);
void MessageBeep(UINT sound);

// Painting
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Must follow every BeginPaint. BeginPaint also validates the update region; a WM_PAINT handler
// that leaves the region invalid is sent the message again and again.
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A null `rect` means the whole client area. The call only marks the area: painting comes with a
// later WM_PAINT, or at once through UpdateWindow.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
void UpdateWindow(HWND hwnd);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// Gives back a device context from GetDC or GetWindowDC; one from BeginPaint is ended by EndPaint
// instead.
int ReleaseDC(HWND hwnd, HDC hdc);

// Metrics and colours
int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);

// Rectangles
void SetRect(LPRECT rect, int left, int top, int right, int bottom);
void OffsetRect(LPRECT rect, int dx, int dy);
void InflateRect(LPRECT rect, int dx, int dy);
// The right and bottom edges lie outside: {0, 0, 10, 10} contains (9, 9) but not (10, 10).
BOOL PtInRect(const RECT* rect, POINT point);
// Answers FALSE and an empty `out` when the two do not overlap; {0, 0, 10, 10} and {5, 5, 20, 20}
// give {5, 5, 10, 10}.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
// The result is the smallest rectangle around both, so it may cover points that lie in neither; an
// empty input is left out of account.
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);

// Copies string resource `id` of the module into `buffer` (at most size - 1
// bytes, never half a double-byte character, always terminated) and answers
// the number of bytes copied; 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// Menus. The bar is drawn in the non-client area; popups, their mouse and
// keyboard handling come with the menu module's tracking.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
// MF_ENABLED, MF_UNCHECKED and MF_BYCOMMAND are zero: they can be passed for clarity but not
// tested. An item is enabled when neither MF_GRAYED nor MF_DISABLED is set.
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
void DrawMenuBar(HWND hwnd);
// `flags` combines the new state with how `item` is read: a command id by default, a zero-based
// position with MF_BYPOSITION.
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// Accelerators
using HACCEL = win16_detail::Handle<struct HACCEL_tag>;
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// Call it before TranslateMessage. A nonzero answer means the key was turned into a command, and
// the message must not be translated or dispatched as well.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);

// More messages the controls, dialogs and menus use
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_VKEYTOITEM = 0x002E;
// Dialog keyboard handling asks a control with this message which keys it wants for itself; the
// DLGC_ bits are the answer.
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// Answering TRUE lets the dialog set the initial focus; answer FALSE after setting the focus
// yourself.
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;

// Owner-drawn controls
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;

// Passed through lParam of WM_DRAWITEM to the owner of the control. itemAction says what caused
// the drawing and itemState how the item must look afterwards. Objects selected into hDC have to
// be put back before returning.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // UINT is 16 bits, so this value is 0xFFFF and widens to 65535 in a comparison: testing itemID
  // against a plain -1 is false, and the cast is needed.
  UINT itemID;  // (UINT)-1 for a combo box's empty selection field
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD itemData;
};
// Passed through lParam of WM_MEASUREITEM; the owner writes its answer into the structure,
// itemHeight above all.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  DWORD itemData;
};

// WM_GETDLGCODE answers
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// Buttons
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;
inline constexpr WORD BN_CLICKED = 0;

// Edit controls
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr WORD EN_CHANGE = 0x0300;

// List boxes
inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_INSERTSTRING = WM_USER + 2;
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETSEL = WM_USER + 6;
// For single-selection list boxes; LB_SETSEL, LB_GETSELCOUNT and LB_GETSELITEMS serve the
// multiple-selection ones.
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETSEL = WM_USER + 8;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_DIR = WM_USER + 14;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
inline constexpr UINT LB_FINDSTRING = WM_USER + 16;
inline constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
inline constexpr UINT LB_GETSELITEMS = WM_USER + 18;
inline constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
inline constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
inline constexpr UINT LB_GETITEMDATA = WM_USER + 26;
inline constexpr UINT LB_SETITEMDATA = WM_USER + 27;
inline constexpr UINT DDL_READWRITE = 0x0000;
inline constexpr UINT DDL_HIDDEN = 0x0002;
inline constexpr UINT DDL_SYSTEM = 0x0004;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
inline constexpr UINT DDL_DRIVES = 0x4000;
// Restricts the listing to the attributes named; without it LB_DIR adds ordinary files too.
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;
inline constexpr LRESULT LB_OKAY = 0;
// Errors are negative, so keep the answer in a signed type: in a UINT, LB_ERR becomes 65535 and
// looks like an index. Testing for `< 0` catches LB_ERRSPACE as well.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;
// Notification codes overlap between controls, as CBN_SELCHANGE is 1 too, so a WM_COMMAND handler
// has to look at the control's id first.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

// Combo boxes
inline constexpr UINT CB_ADDSTRING = WM_USER + 3;
inline constexpr UINT CB_GETCOUNT = WM_USER + 6;
// The combo box numbers do not follow the list box ones: this is WM_USER + 7, which a list box
// takes as LB_SETCURSEL.
inline constexpr UINT CB_GETCURSEL = WM_USER + 7;
inline constexpr UINT CB_GETLBTEXT = WM_USER + 8;
inline constexpr UINT CB_RESETCONTENT = WM_USER + 11;
inline constexpr UINT CB_SETCURSEL = WM_USER + 14;
inline constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
inline constexpr UINT CB_GETITEMDATA = WM_USER + 16;
inline constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;

// Scroll bars of a window
inline constexpr int SB_VERT = 1;
inline constexpr WPARAM SB_LINEUP = 0;
inline constexpr WPARAM SB_LINEDOWN = 1;
inline constexpr WPARAM SB_PAGEUP = 2;
inline constexpr WPARAM SB_PAGEDOWN = 3;
inline constexpr WPARAM SB_THUMBPOSITION = 4;
// Arrives repeatedly while the thumb is dragged; SB_THUMBPOSITION comes when it is let go. The bar
// does not keep the new position unless the program calls SetScrollPos.
inline constexpr WPARAM SB_THUMBTRACK = 5;
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;
inline constexpr WPARAM SB_ENDSCROLL = 8;
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
// Equal `min` and `max` hide the bar.
void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min, int* max);

// Dialogs
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// Marks a valid answer to DM_GETDEFID in its high word, with the button's id in the low word: for
// IDOK the answer is 0x534B0001.
inline constexpr WORD DC_HASDEFID = 0x534B;
int DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc);
// Runs its own message loop and returns only after EndDialog, whose `result` it answers. `param`
// arrives as lParam of WM_INITDIALOG.
int DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
void EndDialog(HWND dialog, int result);
// TRUE means the message has been processed completely, dispatching included; passing it on to
// TranslateMessage and DispatchMessage would handle it twice.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the others from `first` to `last`, so the ids of one group must be
// consecutive, with no unrelated button among them.
void CheckRadioButton(HWND dialog, int first, int last, int check);

inline constexpr UINT STM_SETICON = WM_USER + 0;

// Turns a wanted client rectangle, in place, into the window rectangle that encloses it; left and
// top usually become smaller, so take the window size from the differences.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

// Message boxes
inline constexpr UINT MB_OK = 0x0000;
// `type` is made of fields: buttons in the low four bits, icon in the next four, default button
// under MB_DEFMASK. For example 0x0124 splits into 0x0004 (MB_YESNO), 0x0020 (MB_ICONQUESTION) and
// 0x0100 (MB_DEFBUTTON2).
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;  // the second button is the default
inline constexpr UINT MB_DEFMASK = 0x0F00;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Answers the id of the chosen button, such as IDYES or IDCANCEL, and not a truth value: IDNO is
// nonzero as well.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

#pragma GCC visibility pop
