// GDI: device contexts, pens and brushes, shapes and lines, text and fonts,
// icons.
#pragma once

#include "win16/types.h"

// The platform's libraries export every function declared here (core/api.h).
#pragma GCC visibility push(default)

// Stock objects
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
// Shapes drawn with this brush selected keep only their outline, as the interior is left
// untouched.
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int SYSTEM_FIXED_FONT = 16;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawText
inline constexpr UINT DT_TOP = 0x0000;
// DT_TOP and DT_LEFT are both zero, so they cannot be tested with `&`; they hold when the centre,
// right and bottom bits are absent.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
// Measures instead of drawing and writes the size into the rectangle, which is why DrawText takes
// a non-const LPRECT.
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// ExtTextOut
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// CreateFont
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;

// tmHeight is tmAscent plus tmDescent and already includes tmInternalLeading; tmExternalLeading
// lies outside it, so text lines are spaced by tmHeight + tmExternalLeading.
struct TEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
};

// The result converts to a specific kind only by a cast, as in
// `(HBRUSH)GetStockObject(WHITE_BRUSH)` for FillRect.
HGDIOBJ GetStockObject(int object);
// Answers the object that was selected before. Keep it and select it back before deleting your own
// object, which must not be deleted while a device context still uses it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Pens, brushes and fonts convert to HGDIOBJ by themselves; icons and cursors do not, and go to
// DestroyIcon and DestroyCursor.
BOOL DeleteObject(HGDIOBJ object);
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
int SaveDC(HDC hdc);
// `saved` is the number SaveDC answered; going back to it also discards the states saved after it.
BOOL RestoreDC(HDC hdc, int saved);

COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
void DrawFocusRect(HDC hdc, const RECT* rect);
void InvertRect(HDC hdc, const RECT* rect);
DWORD MoveTo(HDC hdc, int x, int y);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
COLORREF GetPixel(HDC hdc, int x, int y);

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                 LPCSTR face);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
// Packs the width into the low word and the height into the high word: 0x00100050 is 80 wide and
// 16 high.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx);
int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);
// Tab positions are measured from `origin`, not from `x`, so a line drawn in several pieces keeps
// its columns when each piece passes the same origin.
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const int* tabs, int origin);

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

#pragma GCC visibility pop
