// The test driver: runs a program's WinMain in-process on the headless
// display and plays its user. Start with Driver, then Start() a WinMain (or
// create windows on the test's own thread and let RunUntilIdle pump them).
//
// The program runs on a thread of its own, but never at the same time as
// the test: it runs until it waits for input, then the test goes on, reads
// any window's state, acts like a person (each action waits until the
// program is idle again), and hooks fire when a window they look for
// appears, inside whatever modal loop is running.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "display/headless/headless.h"
#include "win16/user.h"

namespace plat::testing {

using WinMainProc = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

inline constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4;

// What a hook waits for; empty fields match anything.
struct WindowMatch {
  std::string class_name;  // as registered, any case
  std::string caption;     // Shift-JIS
  std::string dialog;      // dialog template name
};

class Driver {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  HeadlessDisplay& display() { return *display_; }

  // Runs `main` with the command tail and show state until it first waits.
  void Start(WinMainProc main, std::string command_line = "", int show = SW_SHOWNORMAL);
  // Lets the program (or, without Start, the test thread's own windows) run
  // until nothing is left to do, firing hooks as their windows appear.
  void RunUntilIdle();
  bool finished() const { return finished_; }
  int exit_code() const { return exit_code_; }

  // The scripted user. Points are in the window's client coordinates; -1
  // means the middle of its client area.
  POINT ScreenPoint(HWND hwnd, int x = -1, int y = -1) const;
  void MoveTo(POINT screen);
  void Press(int button = 0);
  void Wheel(int notches);  // at the pointer, positive away from the user
  void Release(int button = 0);
  void ClickAt(POINT screen, int button = 0);
  void Click(HWND hwnd, int x = -1, int y = -1, int button = 0);
  void DoubleClick(HWND hwnd, int x = -1, int y = -1);
  void Drag(POINT from, POINT to, int steps = 4);
  void KeyDown(WORD vk, std::string text = "");
  void KeyUp(WORD vk);
  void Key(WORD vk, unsigned modifiers = 0);  // press and release, modifiers held around it
  void Type(std::string_view sjis);           // ASCII as keys, everything else as input-method text

  // Calls `hook` once for each window that appears matching `match`.
  void When(WindowMatch match, std::function<void(HWND)> hook);

  // Reading what a person sees.
  HWND FindTopLevel(std::string_view class_name, std::string_view caption = {}) const;
  HWND FindDialog(std::string_view template_name) const;  // the open dialog made from a template
  std::size_t TopLevelCount() const;
  std::string Text(HWND hwnd) const;
  std::string ClassName(HWND hwnd) const;
  std::vector<HWND> Children(HWND hwnd) const;  // in the order they were made
  std::string DesktopDrop() const;              // the last block made for files the desktop dropped
  Surface Screen() const;
  bool Screenshot(const std::string& path) const;
  bool Screenshot(HWND top, const std::string& path) const;

 private:
  void Idle();  // the display's waiter, on the program's thread
  void Button(bool down, int button);
  void Resume();
  bool FireHooks();
  void Pump();

  HeadlessDisplay* display_;
  std::thread program_;
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  bool program_turn_ = false;
  bool started_ = false;
  bool finished_ = false;
  int exit_code_ = 0;
  struct Hook {
    WindowMatch match;
    std::function<void(HWND)> action;
    std::set<WORD> fired;
  };
  std::vector<Hook> hooks_;
};

}  // namespace plat::testing
