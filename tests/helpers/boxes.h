// Message boxes as the scripted user meets them: each is read and answered.
#pragma once

#include <string>
#include <vector>

#include "platform/testing/driver.h"
#include "user/user.h"

namespace testhelpers {

// The text a message box shows.
inline std::string MessageBoxText(HWND box) {
  std::string text;
  for (HWND h : plat::TheUser().Find(box)->children) {
    const plat::Window* w = plat::TheUser().Find(h);
    if (w->cls->name == "STATIC" && !w->text.empty()) text = w->text;
  }
  return text;
}

// Every message box with `caption` (any when empty) is answered with
// `answer`; its caption, "|" and its text are added to `seen`.
inline void AnswerMessageBoxes(plat::testing::Driver& driver, std::vector<std::string>& seen, int answer = IDOK,
                               const std::string& caption = "") {
  driver.When({"#32770", caption, ""}, [&seen, answer](HWND box) {
    seen.push_back(plat::TheUser().Find(box)->text + "|" + MessageBoxText(box));
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  });
}

}  // namespace testhelpers
