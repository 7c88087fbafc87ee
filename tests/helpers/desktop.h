// The desktop around the program in the X11 tests: the pointer moved by
// real input (xdotool) and waited for until the server has it there, and
// the desktop's file manager (pcmanfm) showing a folder, as a drop target.
#pragma once

#include <X11/Xlib.h>

#include <filesystem>
#include <string>

#include "tests/helpers/inspect.h"
#include "tests/helpers/xvfb.h"

namespace testhelpers {

// The pointer to (x, y) on `display` by real input, and until the server has it there.
inline void MovePointer(const std::string& display, int x, int y) {
  Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
  ::Display* d = OpenDisplay(display);
  if (!d) return;
  WaitUntil(
      [&] {
        ::Window root, child;
        int rx = -1, ry = -1, wx, wy;
        unsigned mask;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return rx == x && ry == y;
      },
      5000);
  XCloseDisplay(d);
}

// Presses the left button at `from` and moves in eight steps to `to`, holding it.
inline void PressAndMovePointer(const std::string& display, int fx, int fy, int tx, int ty) {
  MovePointer(display, fx, fy);
  Shell("xdotool mousedown 1");
  for (int i = 1; i <= 8; ++i) MovePointer(display, fx + (tx - fx) * i / 8, fy + (ty - fy) * i / 8);
}

// pcmanfm showing `folder` in a window of 500x400 at (450, 50), its
// settings in `home`; ended with the object. The point (800, 330) lies in
// its folder view, clear of the first icons.
class FileManager {
 public:
  static constexpr int kViewX = 800, kViewY = 330;

  FileManager(const std::filesystem::path& folder, const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    const std::string h = "HOME=" + home.string(), config = "XDG_CONFIG_HOME=" + (home / "config").string();
    const std::string f = folder.string();
    const char* argv[] = {"/usr/bin/env", h.c_str(), config.c_str(), "/usr/bin/pcmanfm",
                          "--no-desktop", f.c_str(), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    WaitUntil(
        [&] {
          window_ = Shell("xdotool search --onlyvisible --class pcmanfm 2>/dev/null");
          return !window_.empty();
        },
        20000);
    window_ = window_.substr(0, window_.find('\n'));
    if (!window_.empty()) Shell("xdotool windowsize " + window_ + " 500 400 windowmove " + window_ + " 450 50");
  }
  ~FileManager() { Stop(pid_); }  // killed when it stays, as pcmanfm has been seen to
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  bool ready() const { return pid_ > 0 && !window_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string window_;
};

}  // namespace testhelpers
