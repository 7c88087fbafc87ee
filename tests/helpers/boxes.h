// Message boxes as the scripted user meets them: each is read and answered.
#pragma once

#include <string>
#include <vector>

#include "platform/testing/driver.h"

namespace testhelpers {

// The text a message box shows.
inline std::string MessageBoxText(const plat::testing::Driver& driver, HWND box) {
  std::string text;
  for (HWND h : driver.Children(box)) {
    if (driver.ClassName(h) == "STATIC" && !driver.Text(h).empty()) text = driver.Text(h);
  }
  return text;
}

// Every message box with `caption` (any when empty) is answered with
// `answer`; its caption, "|" and its text are added to `seen`.
inline void AnswerMessageBoxes(plat::testing::Driver& driver, std::vector<std::string>& seen, int answer = IDOK,
                               const std::string& caption = "") {
  driver.When({"#32770", caption, ""}, [&driver, &seen, answer](HWND box) {
    seen.push_back(driver.Text(box) + "|" + MessageBoxText(driver, box));
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  });
}

}  // namespace testhelpers
