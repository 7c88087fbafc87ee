// The program itself on a private Xvfb, driven by real X input: its main
// window appears laid out around a five-line list, and the keyboard moves
// between its controls and clicks the exit button.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

#include "tests/helpers/xvfb.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

unsigned long PixelAt(::Display* x, int px, int py) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

TEST(ProgramOnX11, TheMainWindowIsLaidOutAndTheKeyboardReachesItsButtons) {
  testhelpers::Xvfb xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  unsetenv("TAMROD_DISPLAY");
  pid_t pid = -1;
  std::string exe = TAMROD_EXE;
  char* argv[] = {exe.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string id = Shell("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(pid));
  ASSERT_FALSE(id.empty()) << "no window";
  const ::Window xid = std::stoul(id);

  ::Display* x = XOpenDisplay(xvfb.display().c_str());
  ASSERT_TRUE(x);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x, xid, &a));
  EXPECT_EQ(a.width, 360);
  EXPECT_EQ(a.height, 172);
  usleep(300000);  // the first paint reaches the server
  const int left = a.x, top = a.y;
  EXPECT_EQ(PixelAt(x, left + 100, top + 10), 0x000080u) << "the active caption";
  EXPECT_EQ(PixelAt(x, left + 100, top + 4 + 20 + 18 + 20), 0xC0C0C0u) << "the grey client under the menu bar";
  EXPECT_EQ(PixelAt(x, left + 4 + 200, top + 4 + 20 + 18 + 46 + 40), 0xFFFFFFu) << "the empty list";
  XCloseDisplay(x);

  // From the list, Shift+Tab goes back to the exit button; Enter clicks it.
  Shell("xdotool key --delay 50 shift+Tab Return");
  int status = -1;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
