// The program itself on a private Xvfb, driven by real X input: its main
// window appears laid out around a five-line list, and the keyboard moves
// between its controls and clicks the exit button; the same at twice the
// size on a 4K screen (TAMROD_SCALE=2), where the window is its picture at
// 1x with every pixel doubled.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/fixture.h"
#include "tests/helpers/inspect.h"
#include "tests/helpers/xvfb.h"

namespace {

using testhelpers::Shell;
using testhelpers::VisibleWindowsOf;

unsigned long PixelAt(::Display* x, int px, int py) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

// A screen for the program at `scale`: at 2, a 4K one.
const char* ScreenAt(int scale) { return scale == 1 ? "1024x768x24" : "3840x2160x24"; }

void UseScale(int scale) {
  unsetenv("GDK_SCALE");
  if (scale == 1) unsetenv("TAMROD_SCALE");
  else setenv("TAMROD_SCALE", std::to_string(scale).c_str(), 1);
}

// Each test at 1x and at 2x: every screen coordinate is the program's times the scale.
class ProgramAtEachScale : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Scales, ProgramAtEachScale, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == 1 ? std::string("AtOneTimes") : "AtTwice";
                         });

TEST_P(ProgramAtEachScale, TheMainWindowIsLaidOutAndTheKeyboardReachesItsButtons) {
  const int n = GetParam();
  testhelpers::Xvfb xvfb(ScreenAt(n));
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11");
  unsetenv("TAMROD_DISPLAY");
  UseScale(n);
  pid_t pid = -1;
  std::string exe = TAMROD_EXE;
  char* argv[] = {exe.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string id = VisibleWindowsOf(pid);
  ASSERT_FALSE(id.empty()) << "no window";
  const ::Window xid = std::stoul(id);

  ::Display* x = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(x);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x, xid, &a));
  EXPECT_EQ(a.width, 360 * n);
  EXPECT_EQ(a.height, 174 * n) << "five whole lines in the list";
  const int left = a.x, top = a.y;
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return PixelAt(x, left + 100 * n, top + 10 * n) == 0x000080u; }))
      << "the active caption";
  EXPECT_EQ(PixelAt(x, left + (4 + 123) * n, top + (4 + 20 + 18 + 20) * n), 0xC0C0C0u)
      << "the grey client between the buttons";
  EXPECT_EQ(PixelAt(x, left + (4 + 200) * n, top + (4 + 20 + 18 + 46 + 40) * n), 0xFFFFFFu) << "the empty list";
  XCloseDisplay(x);

  // From the list, Shift+Tab goes back to the exit button; Enter clicks it.
  Shell("xdotool key --delay 50 shift+Tab Return");
  int status = -1;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The window that has the X keyboard focus.
::Window FocusOf(::Display* x) {
  ::Window f = 0;
  int revert = 0;
  XGetInputFocus(x, &f, &revert);
  return f;
}

// The program's shown windows, as xdotool finds them.
std::vector<std::string> Windows(pid_t pid) {
  std::vector<std::string> ids;
  std::istringstream in(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid)));
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

TEST_P(ProgramAtEachScale, ASearchRunFromTheKeyboardAndMouseFillsTheList) {
  namespace fs = std::filesystem;
  const int n = GetParam();
  const fs::path root = testhelpers::FreshDirectory("app_x11_search");
  fs::create_directories(root / "c" / "SUB");
  fs::create_directories(root / "inspect");
  for (const char* f : {"A.TXT", "SUB/B.TXT", "SUB/C.DOC"}) std::ofstream(root / "c" / f) << "x";
  testhelpers::Xvfb xvfb(ScreenAt(n));
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11");
  UseScale(n);
  setenv("TAMROD_DRIVES", ("C=" + (root / "c").string()).c_str(), 1);
  setenv("TAMROD_INSPECT", (root / "inspect").c_str(), 1);
  unsetenv("TAMROD_DISPLAY");
  pid_t pid = -1;
  std::string exe = TAMROD_EXE;
  char* argv[] = {exe.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string main_window = VisibleWindowsOf(pid);
  ASSERT_FALSE(main_window.empty());
  const fs::path inspect = root / "inspect";
  std::string json = testhelpers::Inspect(pid, inspect);  // at its loop
  auto shows = [&](const std::string& what) {
    return testhelpers::WaitUntil(
        [&] { return (json = testhelpers::Inspect(pid, inspect)).find(what) != std::string::npos; });
  };
  // Keys go where the X focus is: on the main window before the first one.
  ::Display* server = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(server);
  const bool keyboard = testhelpers::WaitUntil([&] { return FocusOf(server) == std::stoul(main_window); });
  XCloseDisplay(server);
  ASSERT_TRUE(keyboard) << "the main window has the keyboard";

  Shell("xdotool key alt+k");
  std::vector<std::string> windows;
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return (windows = Windows(pid)).size() == 2; }))
      << "the search dialog is open";
  ASSERT_TRUE(shows("\"id\":193")) << "its drive list";
  Shell("xdotool type --delay 30 '*.txt'");
  ASSERT_TRUE(shows("\"class\":\"EDIT\",\"id\":192,\"text\":\"*.txt\"")) << json;
  // The drive list: C:\ is its second line, 43 dialog units (86 pixels) below the client top.
  std::string dialog;
  for (const std::string& id : windows) {
    if (Shell("xdotool getwindowname " + id) != "Tamrod\n") dialog = id;
  }
  ASSERT_FALSE(dialog.empty());
  std::istringstream geometry(Shell("xdotool getwindowgeometry --shell " + dialog));
  int x = -1, y = -1;
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
  }
  ASSERT_GE(x, 0);
  Shell("xdotool mousemove " + std::to_string(x + 60 * n) + " " + std::to_string(y + (4 + 20 + 86 + 16 + 8) * n) +
        " click 1");
  ASSERT_TRUE(testhelpers::WaitUntil([&] {
    json = testhelpers::Inspect(pid, inspect);
    const std::size_t drives = json.find("\"id\":193,");
    return drives != std::string::npos && json.find("\"selected\":[1]", drives) < json.find('}', drives);
  })) << "C: is marked: "
      << json;
  Shell("xdotool key Return");  // OK: the run, then its finished dialog
  ASSERT_TRUE(shows(reinterpret_cast<const char*>(u8"\"text\":\"検索終了\""))) << "the run has ended";
  Shell("xdotool key Return");  // closes it
  ASSERT_TRUE(shows("\"text\":\"Tamrod : (*.txt) ()\"")) << json;
  EXPECT_NE(json.find("\"count\":2,\"items\":[\"C:\\\\A.TXT\",\"C:\\\\SUB\\\\B.TXT\"]"), std::string::npos) << json;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  fs::remove_all(root);
}

// On a bare X server the keyboard comes back to the first instance when a
// new-search instance ends, wherever the pointer is.
TEST(ProgramOnX11, WhenANewSearchInstanceEndsTheKeyboardComesBack) {
  testhelpers::Xvfb xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11");
  unsetenv("TAMROD_DISPLAY");
  unsetenv("TAMROD_INSPECT");
  std::string exe = TAMROD_EXE, slash_i = "/I";
  pid_t first = -1, second = -1;
  char* argv1[] = {exe.data(), nullptr};
  ASSERT_EQ(posix_spawn(&first, exe.c_str(), nullptr, nullptr, argv1, environ), 0);
  const std::string main_window = VisibleWindowsOf(first);
  ASSERT_FALSE(main_window.empty());
  char* argv2[] = {exe.data(), slash_i.data(), nullptr};
  ASSERT_EQ(posix_spawn(&second, exe.c_str(), nullptr, nullptr, argv2, environ), 0);
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return Windows(second).size() == 2; }))
      << "its main window and its search dialog";
  Shell("xdotool mousemove 900 700");  // away from every window
  ::Display* x = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(x);
  auto focus = [&] { return FocusOf(x); };
  Shell("xdotool key Escape");  // the dialog goes: the second instance's main window has the keyboard
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return Windows(second).size() == 1; }));
  Shell("xdotool key alt+x");  // and that instance ends
  int status = -1;
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return waitpid(second, &status, WNOHANG) == second; }))
      << "the second instance ended";
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return focus() == std::stoul(main_window); }))
      << "the first instance has the keyboard";
  Shell("xdotool key alt+k");
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return Windows(first).size() == 2; }))
      << "its search dialog opened from the keyboard";
  XCloseDisplay(x);
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
}

// On a bare X server a click that activates an instance gives it the
// keyboard too: with a second instance holding it, Ctrl held with the click
// still reaches the first.
TEST(ProgramOnX11, AClickThatActivatesAnInstanceGivesItTheKeyboard) {
  namespace fs = std::filesystem;
  const fs::path root = testhelpers::FreshDirectory("app_x11_click_focus");
  std::ofstream(root / "A.TMD", std::ios::binary)
      << "Tamrod Ver1.0\r\n*.*\r\n\r\n\r\n\r\nC:\\A.TXT\r\nC:\\B.TXT\r\nC:\\C.TXT\r\n";
  testhelpers::Xvfb xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("TAMROD_DRIVES", ("C=" + root.string()).c_str(), 1);
  setenv("TAMROD_INSPECT", root.c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11_click_focus");
  unsetenv("TAMROD_DISPLAY");
  std::string exe = TAMROD_EXE, file = "C:\\A.TMD";
  pid_t first = -1, second = -1;
  char* argv1[] = {exe.data(), file.data(), nullptr};
  ASSERT_EQ(posix_spawn(&first, exe.c_str(), nullptr, nullptr, argv1, environ), 0);
  const std::string main_window = VisibleWindowsOf(first);
  ASSERT_FALSE(main_window.empty());
  char* argv2[] = {exe.data(), nullptr};
  ASSERT_EQ(posix_spawn(&second, exe.c_str(), nullptr, nullptr, argv2, environ), 0);
  const std::string other = VisibleWindowsOf(second);
  ASSERT_FALSE(other.empty());
  Shell("xdotool windowmove " + other.substr(0, other.find('\n')) + " 500 300");
  ::Display* x = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(x);
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return FocusOf(x) == std::stoul(other); }))
      << "the second instance has the keyboard";
  // The first instance's list: its first and third lines, 16 pixels each.
  std::string json = testhelpers::Inspect(first, root);
  const std::size_t at = json.find("\"id\":206");
  ASSERT_NE(at, std::string::npos);
  int l = 0, t = 0;
  ASSERT_EQ(std::sscanf(json.c_str() + json.find("\"rect\":[", at), "\"rect\":[%d,%d", &l, &t), 2);
  Shell("xdotool mousemove " + std::to_string(l + 40) + " " + std::to_string(t + 9) + " click 1");
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return FocusOf(x) == std::stoul(main_window); }))
      << "the click gave it the keyboard";
  Shell("xdotool mousemove " + std::to_string(l + 40) + " " + std::to_string(t + 41) +
        " keydown ctrl click 1 keyup ctrl");
  EXPECT_TRUE(testhelpers::WaitUntil([&] {
    json = testhelpers::Inspect(first, root);
    const std::size_t list = json.find("\"id\":206");
    return list != std::string::npos && json.find("\"selected\":[0,2]", list) < json.find('}', list);
  })) << "Ctrl+click added the third line: "
      << json.substr(json.find("\"id\":206"), 300);
  XCloseDisplay(x);
  kill(second, SIGTERM);
  waitpid(second, nullptr, 0);
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
  fs::remove_all(root);
}

// Under a window manager a dialog stays above the window that owns it,
// also when it opens before the display does (/I), and a click on its
// disabled owner brings the dialog forward with the keyboard.
TEST(ProgramOnX11, UnderAWindowManagerTheSearchDialogStaysAboveItsOwner) {
  testhelpers::Xvfb xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11");
  unsetenv("TAMROD_DISPLAY");
  testhelpers::Openbox wm(xvfb.display());
  ASSERT_TRUE(wm.ready());
  std::string exe = TAMROD_EXE, slash_i = "/I";
  pid_t pid = -1;
  char* argv[] = {exe.data(), slash_i.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  std::vector<std::string> windows;
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return (windows = Windows(pid)).size() == 2; }));
  ::Window main = 0, dialog = 0;
  for (const std::string& id : windows)
    (Shell("xdotool getwindowname " + id) == "Tamrod\n" ? main : dialog) = std::stoul(id);
  ASSERT_TRUE(main && dialog);
  ::Display* x = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(x);
  ::Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(x, dialog, &owner));
  EXPECT_EQ(owner, main) << "WM_TRANSIENT_FOR";
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(x, dialog, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM, &type, &format,
                     &count, &after, &data);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(*reinterpret_cast<Atom*>(data), XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  XFree(data);
  // The stacking order of the root's children (the window manager's frames), bottom first.
  auto level = [&](::Window w) {
    ::Window root, parent = w, *children = nullptr;
    unsigned n = 0;
    while (XQueryTree(x, w, &root, &parent, &children, &n) && parent != root) {
      if (children) XFree(children);
      w = parent;
    }
    if (children) XFree(children);
    XQueryTree(x, root, &root, &parent, &children, &n);
    int at = -1;
    for (unsigned i = 0; i < n; ++i) {
      if (children[i] == w) at = static_cast<int>(i);
    }
    if (children) XFree(children);
    return at;
  };
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return level(dialog) > level(main) && level(main) >= 0; }))
      << "the dialog above";
  auto focus = [&] { return FocusOf(x); };
  // A click on the owner, away from the dialog.
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x, main, &a));
  int mx, my;
  ::Window child;
  XTranslateCoordinates(x, main, DefaultRootWindow(x), a.width - 10, a.height - 10, &mx, &my, &child);
  Shell("xdotool mousemove " + std::to_string(mx) + " " + std::to_string(my) + " click 1");
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return level(dialog) > level(main) && focus() == dialog; }))
      << "raised and with the keyboard";
  Shell("xdotool key Escape");
  EXPECT_TRUE(testhelpers::WaitUntil([&] { return Windows(pid).size() == 1; })) << "the keys reach the dialog";
  XCloseDisplay(x);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A drive map that cannot be read stops the start: a stop box that says
// which entry and what is wrong, the same line on standard error, status 2.
// A folder that is not there only makes its drive unavailable.
TEST(ProgramOnX11, ADriveMapThatCannotBeReadStopsTheStart) {
  namespace fs = std::filesystem;
  const fs::path root = testhelpers::FreshDirectory("app_x11_drives");
  testhelpers::Xvfb xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11_drives");
  setenv("TAMROD_INSPECT", root.c_str(), 1);
  unsetenv("TAMROD_DISPLAY");
  auto start = [&](const std::string& map, const fs::path& err) {
    setenv("TAMROD_DRIVES", map.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exe = TAMROD_EXE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  };
  const pid_t bad = start("C=" + root.string() + ";D=" + root.string() + ":bogus", root / "bad.err");
  ASSERT_FALSE(VisibleWindowsOf(bad).empty()) << "a window; what it wrote: " << testhelpers::ReadFile(root / "bad.err");
  const std::string json = testhelpers::Inspect(bad, root);
  EXPECT_NE(json.find("#32770"), std::string::npos) << "a stop box: " << json;
  const std::string line =
      "TAMROD_DRIVES entry \"D=" + root.string() + ":bogus\": the type is not removable, fixed or remote";
  std::string in_json = line;
  for (std::size_t i = 0; (i = in_json.find('"', i)) != std::string::npos; i += 2) in_json.insert(i, 1, '\\');
  EXPECT_NE(json.find("\"text\":\"" + in_json + "\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"class\":\"Tamrod\""), std::string::npos);
  Shell("xdotool key Return");
  int status = -1;
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return waitpid(bad, &status, WNOHANG) == bad; }));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(testhelpers::ReadFile(root / "bad.err"), "tamrod: " + line + "\n");

  // A folder that is not there: one message that names the entry, the same
  // line on standard error; then the program starts without that drive.
  const pid_t missing =
      start("C=" + root.string() + ";E=" + (root / "gone").string() + ":removable", root / "missing.err");
  ASSERT_FALSE(VisibleWindowsOf(missing).empty()) << "a window";
  const std::string said = "TAMROD_DRIVES entry \"E=" + (root / "gone").string() +
                           ":removable\": the folder cannot be read; drive E: is left out";
  std::string box;
  ASSERT_TRUE(testhelpers::WaitUntil(
      [&] { return (box = testhelpers::Inspect(missing, root)).find("#32770") != std::string::npos; }));
  std::string said_json = said;
  for (std::size_t i = 0; (i = said_json.find('"', i)) != std::string::npos; i += 2) said_json.insert(i, 1, '\\');
  EXPECT_NE(box.find("\"text\":\"" + said_json + "\""), std::string::npos) << box;
  EXPECT_EQ(testhelpers::ReadFile(root / "missing.err"), "tamrod: " + said + "\n");
  Shell("xdotool key Return");
  std::string dump;
  ASSERT_TRUE(testhelpers::WaitUntil([&] {
    return (dump = testhelpers::Inspect(missing, root)).find("\"class\":\"Tamrod\"") != std::string::npos;
  })) << "the program starts: "
      << dump;
  // The open dialog's drive list: C: only.
  Shell("xdotool key alt+f o");
  ASSERT_TRUE(testhelpers::WaitUntil(
      [&] { return (dump = testhelpers::Inspect(missing, root)).find("\"id\":1137") != std::string::npos; }));
  const std::size_t drives = dump.find("\"id\":1137");
  const std::string entry = dump.substr(drives, dump.find('}', drives) - drives);
  EXPECT_NE(entry.find("\"count\":1,"), std::string::npos) << "C: alone: " << entry;
  kill(missing, SIGTERM);
  waitpid(missing, nullptr, 0);
  fs::remove_all(root);
}

// The program's main window as the screen shows it, once it is drawn
// active: its pixels, row by row.
std::vector<unsigned long> MainWindowPicture(int scale, const std::filesystem::path& root, XWindowAttributes& a) {
  std::vector<unsigned long> picture;
  testhelpers::Xvfb xvfb(ScreenAt(scale));
  if (xvfb.display().empty()) return picture;
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  UseScale(scale);
  pid_t pid = -1;
  std::string exe = TAMROD_EXE;
  char* argv[] = {exe.data(), nullptr};
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return picture;
  const std::string id = VisibleWindowsOf(pid);
  ::Display* x = testhelpers::OpenDisplay(xvfb.display());
  if (!id.empty() && x && XGetWindowAttributes(x, std::stoul(id), &a) &&
      testhelpers::WaitUntil([&] { return PixelAt(x, a.x + 100 * scale, a.y + 10 * scale) == 0x000080u; })) {
    const std::string json = testhelpers::Inspect(pid, root);  // at its loop, every paint done
    if (XImage* image = XGetImage(x, DefaultRootWindow(x), a.x, a.y, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
      for (int py = 0; py < a.height; ++py) {
        for (int px = 0; px < a.width; ++px) picture.push_back(XGetPixel(image, px, py) & 0xFFFFFF);
      }
      XDestroyImage(image);
    }
  }
  if (x) XCloseDisplay(x);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return picture;
}

TEST(ProgramOnX11, AtTwiceTheMainWindowIsItsPictureAtOneTimesWithEveryPixelDoubled) {
  namespace fs = std::filesystem;
  const fs::path root = testhelpers::FreshDirectory("app_x11_twice");
  fs::create_directories(root / "c");
  // No drive reaches the program's folder: its history is the test's own, empty.
  setenv("TAMROD_DRIVES", ("C=" + (root / "c").string()).c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("TAMROD_INSPECT", root.c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11_twice");
  unsetenv("TAMROD_DISPLAY");
  XWindowAttributes one{}, two{};
  const std::vector<unsigned long> small = MainWindowPicture(1, root, one);
  const std::vector<unsigned long> large = MainWindowPicture(2, root, two);
  ASSERT_EQ(small.size(), 360u * 174u);
  ASSERT_EQ(large.size(), 720u * 348u) << "720 x 348 on the screen";
  int differ = 0;
  for (int y = 0; y < 348; ++y) {
    for (int x = 0; x < 720; ++x)
      differ += large[static_cast<std::size_t>(y) * 720 + x] != small[static_cast<std::size_t>(y / 2) * 360 + x / 2];
  }
  EXPECT_EQ(differ, 0) << "of " << large.size() << " pixels";
  unsetenv("TAMROD_SCALE");
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(root);
}

// TAMROD_SCALE=7 stops the start as a drive map that cannot be read does,
// its box shown at the scale the screen's resources choose (Xft.dpi 192:
// 2), which is the program's scale once the variable is gone.
TEST(ProgramOnX11, AScaleThatIsNotOneStopsTheStartAndTheScreensDotsPerInchChooseOne) {
  namespace fs = std::filesystem;
  const fs::path root = testhelpers::FreshDirectory("app_x11_scale");
  testhelpers::Xvfb xvfb(ScreenAt(2));
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  ::Display* x = testhelpers::OpenDisplay(xvfb.display());
  ASSERT_TRUE(x);
  testhelpers::SetDesktopResources(x, "Xft.dpi:\t192\n");
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  testhelpers::UsePrivateRegistry("app_x11_scale");
  setenv("TAMROD_INSPECT", root.c_str(), 1);
  unsetenv("TAMROD_DISPLAY");
  unsetenv("TAMROD_DRIVES");
  unsetenv("GDK_SCALE");
  setenv("TAMROD_SCALE", "7", 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (root / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string exe = TAMROD_EXE;
  char* argv[] = {exe.data(), nullptr};
  pid_t bad = -1;
  ASSERT_EQ(posix_spawn(&bad, exe.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  const std::string box = VisibleWindowsOf(bad);
  ASSERT_FALSE(box.empty()) << "a window; what it wrote: " << testhelpers::ReadFile(root / "err");
  const std::string json = testhelpers::Inspect(bad, root);
  EXPECT_NE(json.find("#32770"), std::string::npos) << "a stop box: " << json;
  EXPECT_NE(json.find("\"text\":\"TAMROD_SCALE \\\"7\\\": the scale is 1, 2 or 3\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"class\":\"Tamrod\""), std::string::npos);
  // The box is twice its size on the screen.
  int rect[4] = {};
  const std::size_t at = json.find("\"class\":\"#32770\"");
  ASSERT_NE(at, std::string::npos);
  std::sscanf(json.c_str() + json.find("\"rect\":[", json.rfind("{\"handle\"", at)), "\"rect\":[%d,%d,%d,%d]", &rect[0],
              &rect[1], &rect[2], &rect[3]);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x, std::stoul(box), &a));
  EXPECT_EQ(a.width, 2 * (rect[2] - rect[0]));
  EXPECT_EQ(a.height, 2 * (rect[3] - rect[1]));
  Shell("xdotool key Return");
  int status = -1;
  ASSERT_TRUE(testhelpers::WaitUntil([&] { return waitpid(bad, &status, WNOHANG) == bad; }));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(testhelpers::ReadFile(root / "err"), "tamrod: TAMROD_SCALE \"7\": the scale is 1, 2 or 3\n");

  unsetenv("TAMROD_SCALE");
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string id = VisibleWindowsOf(pid);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(XGetWindowAttributes(x, std::stoul(id), &a));
  EXPECT_EQ(a.width, 720) << "at 2, from Xft.dpi";
  EXPECT_EQ(a.height, 348);
  XCloseDisplay(x);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  fs::remove_all(root);
}

}  // namespace
