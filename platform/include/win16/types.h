// The platform's basic types: the integer widths of the 16-bit API, message
// parameters, handles (one distinct type per kind, 16-bit values) and the
// packing macros. Every other win16/ header starts from here.
#pragma once

#include <cstddef>
#include <cstdint>

// The platform's libraries are built with hidden symbols: what the program
// calls, the functions the win16 headers declare, is exported between a
// visibility push and pop in each of them (core/api.h says the rest).
#pragma GCC visibility push(default)

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;  // 16 bits, as on the platform the program was written for
using LONG = std::int32_t;
using BOOL = int;
using WPARAM = std::uint32_t;   // wide enough to name any item of a list box of a million
using LPARAM = std::intptr_t;   // pointer-sized: pointers travel in it
using LRESULT = std::intptr_t;  // the 16-bit packing lives in the low 32 bits

using LONG_PTR = std::intptr_t;  // what GetWindowLong answers: a procedure address fits
using COLORREF = DWORD;          // 0x00BBGGRR

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

// Calling-convention and pointer-size words of the 16-bit sources mean nothing here.
#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// A procedure address as MakeProcInstance takes it. Declared as the one
// function type that casts to and from any other without a warning.
using FARPROC = void (*)();

// Of a WPARAM, a DWORD or an LPARAM alike (an LPARAM is wider than DWORD here).
constexpr WORD LOWORD(unsigned long l) { return static_cast<WORD>(l & 0xFFFF); }
constexpr WORD HIWORD(unsigned long l) { return static_cast<WORD>((l >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD w) { return static_cast<BYTE>(w & 0xFF); }
constexpr BYTE HIBYTE(WORD w) { return static_cast<BYTE>((w >> 8) & 0xFF); }
constexpr LONG MAKELONG(WORD low, WORD high) {
  return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

namespace win16_detail {

// A handle: a 16-bit value, never 0 (none) or 1 (an answer of its own, such
// as ExtractIcon's "not an icon file"). Each kind is its own type, so a
// brush cannot be passed where a window is wanted. NULL converts to none;
// the value is reached explicitly for packing into message parameters.
template <class Tag>
struct Handle {
  WORD value = 0;

  constexpr Handle() = default;
  constexpr Handle(std::nullptr_t) {}
  constexpr explicit Handle(WORD v) : value(v) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(Handle, Handle) = default;
  friend constexpr bool operator==(Handle h, std::nullptr_t) { return h.value == 0; }
};

}  // namespace win16_detail

using HGLOBAL = win16_detail::Handle<struct HGLOBAL_tag>;
using HLOCAL = win16_detail::Handle<struct HLOCAL_tag>;
using HINSTANCE = win16_detail::Handle<struct HINSTANCE_tag>;
using HWND = win16_detail::Handle<struct HWND_tag>;
using HMENU = win16_detail::Handle<struct HMENU_tag>;
using HDC = win16_detail::Handle<struct HDC_tag>;
using HICON = win16_detail::Handle<struct HICON_tag>;
using HCURSOR = win16_detail::Handle<struct HCURSOR_tag>;
using HPEN = win16_detail::Handle<struct HPEN_tag>;
using HBRUSH = win16_detail::Handle<struct HBRUSH_tag>;
using HFONT = win16_detail::Handle<struct HFONT_tag>;

namespace win16_detail {
template <class T>
inline constexpr bool kIsGdiObject = false;
template <>
inline constexpr bool kIsGdiObject<HPEN> = true;
template <>
inline constexpr bool kIsGdiObject<HBRUSH> = true;
template <>
inline constexpr bool kIsGdiObject<HFONT> = true;
}  // namespace win16_detail

// Any drawing object: pens, brushes and fonts convert to it, and it converts
// back to each of them only when asked, as `(HPEN)SelectObject(...)`.
struct HGDIOBJ {
  WORD value = 0;
  constexpr HGDIOBJ() = default;
  constexpr HGDIOBJ(std::nullptr_t) {}
  constexpr explicit HGDIOBJ(WORD v) : value(v) {}
  template <class H>
  requires win16_detail::kIsGdiObject<H>
  constexpr HGDIOBJ(H h) : value(h.value) {}
  template <class H>
  requires win16_detail::kIsGdiObject<H>
  constexpr explicit operator H() const { return H(value); }
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(HGDIOBJ, HGDIOBJ) = default;
  friend constexpr bool operator==(HGDIOBJ h, std::nullptr_t) { return h.value == 0; }
};

struct POINT {
  int x, y;
  friend bool operator==(const POINT&, const POINT&) = default;
};
struct RECT {
  int left, top, right, bottom;
  friend bool operator==(const RECT&, const RECT&) = default;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return static_cast<COLORREF>(r | (g << 8) | (b << 16)); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Resource names: a text, or a number carried in the pointer's low word.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

#pragma GCC visibility pop
