// Reading a list box's items the way the program does, for tests.
#pragma once

#include <string>
#include <vector>

#include "win16/user.h"

namespace testhelpers {

inline std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> out;
  for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    char buf[256];
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace testhelpers
