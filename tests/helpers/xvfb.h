// A private Xvfb for tests: it picks a free display number itself and
// writes it to a pipe (-displayfd), so tests never collide on a number.
// Openbox, for tests where a window manager matters, and Shell, for the
// commands that drive them.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tests/helpers/inspect.h"

extern char** environ;

namespace testhelpers {

// Ends a server the test started: asked with SIGTERM, then killed if it
// is still there after 5 s (an Xvfb under load has been seen to stay,
// and a test waiting for it never ends).
inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5000)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

class Xvfb {
 public:
  // Starts the server; display() is empty when it did not start.
  explicit Xvfb(const char* screen = "800x600x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    // -noreset: a server resets when its last client leaves, and a client
    // connecting meanwhile (the program, as a test's xdotool ends) has its
    // connection reset.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                          screen, "-nolisten",  "tcp",      "-noreset", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    close(fds[1]);
    char number[16] = {};
    std::size_t got = 0;
    while (pid_ > 0 && got < sizeof number - 1) {
      const ssize_t n = read(fds[0], number + got, 1);
      if (n <= 0 || number[got] == '\n') break;
      got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    number[got] = '\0';
    if (got > 0) display_ = std::string(":") + number;
  }
  ~Xvfb() { Stop(pid_); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A connection to `display`; nullptr when it cannot be had. A server busy
// with other tests' clients refuses with EAGAIN while its queue of new
// connections is full: that is waited out.
inline ::Display* OpenDisplay(const std::string& display) {
  ::Display* d = nullptr;
  WaitUntil(
      [&] {
        errno = 0;
        d = XOpenDisplay(display.c_str());
        return d || errno != EAGAIN;
      },
      5000);
  return d;
}

// Puts `resources` ("Xft.dpi:\t192\n") on the screen as the desktop's X
// resources, where xrdb puts them, and waits until the server has them.
inline void SetDesktopResources(::Display* x, const std::string& resources) {
  XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(x, False);
}

// openbox on a display, ready: a window of its own got WM_STATE from it.
class Openbox {
 public:
  explicit Openbox(const std::string& display) {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    ::Display* x = OpenDisplay(display);
    if (!x) return;
    const ::Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(x, probe);
    XFlush(x);
    const Atom wm_state = XInternAtom(x, "WM_STATE", False);
    for (int i = 0; i < 500 && pid_ > 0 && !ready_; ++i) {
      Atom type;
      int format;
      unsigned long count = 0, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(x, probe, wm_state, 0, 2, False, AnyPropertyType, &type, &format, &count, &after, &data);
      if (data) XFree(data);
      ready_ = count > 0;
      if (!ready_) usleep(20000);
    }
    XDestroyWindow(x, probe);
    XCloseDisplay(x);
  }
  ~Openbox() { Stop(pid_); }
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// What a shell command (xdotool, mostly) printed.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The shown windows of process `pid` (their ids, a line each) once it has
// one; empty when none came within `ms`. Asked until they come: a search by
// xdotool dies of a window that goes while it looks (a window manager's own
// come and go), and --sync would wait no further.
inline std::string VisibleWindowsOf(pid_t pid, int ms = 20000) {
  std::string out;
  WaitUntil(
      [&] {
        return !(out = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null")).empty();
      },
      ms);
  return out;
}

}  // namespace testhelpers
