// A parent window for control tests: it records what its controls tell it
// (commands, owner-draw requests, key notifications) and answers what a
// test sets.
#pragma once

#include <vector>

#include "testing/driver.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace testhost {

struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DRAWITEMSTRUCT draw;  // for WM_DRAWITEM
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}
inline LRESULT& VKeyAnswer() {
  static LRESULT answer = -1;
  return answer;
}
inline UINT& MeasuredHeight() {
  static UINT height = 34;
  return height;
}

inline LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_VKEYTOITEM:
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {
      Note n{message, wParam, lParam, {}};
      if (message == WM_DRAWITEM) n.draw = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (message == WM_MEASUREITEM) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = MeasuredHeight();
      Notes().push_back(n);
      if (message == WM_VKEYTOITEM) return VKeyAnswer();
      return TRUE;
    }
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A shown top level of the recording class, 400 by 300 at (20, 20).
inline HWND MakeHost() {
  WNDCLASS wc{};
  wc.lpfnWndProc = HostProc;
  wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = "TestHost";
  RegisterClass(&wc);
  return CreateWindow("TestHost", "Host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20, 400, 300, nullptr, nullptr,
                      HINSTANCE(), nullptr);
}

inline std::vector<Note> Only(UINT message) {
  std::vector<Note> out;
  for (const Note& n : Notes()) {
    if (n.message == message) out.push_back(n);
  }
  return out;
}

}  // namespace testhost
