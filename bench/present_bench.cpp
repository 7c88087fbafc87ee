// A full repaint of a window put to an X screen at 1x and at 3x through the
// X11 display (the 3x one scaled on the way, each pixel a 3 x 3 block),
// against a client that puts an image already of the 3x size with MIT-SHM
// and scales nothing: what the server must do for that area anyway. Runs on
// $DISPLAY, or on a private 3840x2160 Xvfb of its own when there is none.
// Prints the medians of 300 repaints, of the scaling alone into the
// process's own memory, and the ratios measured in this run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"
#include "display/scale.h"
#include "display/x11/x11.h"

extern char** environ;

namespace {

constexpr int kRounds = 300;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A picture with every kind of run a window has: flat faces and single-pixel text.
plat::Surface Picture(int width, int height) {
  plat::Surface s(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      s.row(y)[x] = (x * 7 + y * 13) % 11 == 0 ? 0x000000u : y < 20 ? 0x000080u : 0xC0C0C0u;
  }
  return s;
}

// Milliseconds of each full Present of a width x height window at `scale`.
std::vector<double> Repaints(int scale, int width, int height) {
  setenv("TAMROD_SCALE", std::to_string(scale).c_str(), 1);
  auto display = plat::X11Display::Open();
  if (!display) std::exit(1);
  plat::TopLevel top;
  top.kind = plat::TopLevel::Kind::Popup;  // no window manager's say in where it goes
  top.rect = {0, 0, width, height};
  top.shown = true;
  const HWND h(1);
  display->TopLevelChanged(h, top);
  const plat::Surface picture = Picture(width, height);
  std::vector<double> ms;
  display->Present(h, picture, picture.bounds());  // the shared image made
  ms.reserve(kRounds);
  for (int i = 0; i < kRounds; ++i)
    ms.push_back(bench::Seconds([&] { display->Present(h, picture, picture.bounds()); }) * 1000);
  display->TopLevelDestroyed(h);
  return ms;
}

// The scaling alone: the picture at 3x into memory of the process's own.
std::vector<double> ScalesOnly(int width, int height) {
  const plat::Surface picture = Picture(width, height);
  std::vector<std::uint32_t> big(static_cast<std::size_t>(width) * height * 9);
  std::vector<double> ms;
  ms.reserve(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    ms.push_back(bench::Seconds([&] {
                   plat::ScaleBlock(picture.row(0), static_cast<std::size_t>(width), width, height, 3, big.data(),
                                    static_cast<std::size_t>(width) * 3);
                 }) *
                 1000);
  }
  benchmark::DoNotOptimize(big.data());
  return ms;
}

// The same area put by a client that scales nothing: a width x height
// MIT-SHM image of the screen's size, put and synced.
std::vector<double> BarePuts(int width, int height) {
  ::Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) std::exit(1);
  const int screen = DefaultScreen(dpy);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  const ::Window w =
      XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
  XMapWindow(dpy, w);
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)),
                                  ZPixmap, nullptr, &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  XShmAttach(dpy, &shm);
  XSync(dpy, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::fill_n(reinterpret_cast<std::uint32_t*>(image->data),
              static_cast<std::size_t>(image->bytes_per_line / 4) * height, 0xC0C0C0u);
  std::vector<double> ms;
  ms.reserve(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    ms.push_back(bench::Seconds([&] {
                   XShmPutImage(dpy, w, DefaultGC(dpy, screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), False);
                   XSync(dpy, False);
                 }) *
                 1000);
  }
  XShmDetach(dpy, &shm);
  XDestroyImage(image);
  shmdt(shm.shmaddr);
  XCloseDisplay(dpy);
  return ms;
}

// A private Xvfb, when there is no $DISPLAY: its number through -displayfd.
pid_t StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "3840x2160x24", "-nolisten", "tcp", nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return -1;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

}  // namespace

int main() {
  pid_t xvfb = -1;
  if (!std::getenv("DISPLAY") && (xvfb = StartXvfb()) < 0) {
    std::fprintf(stderr, "present_bench: no $DISPLAY and no Xvfb\n");
    return 1;
  }
  std::printf("%-12s %9s %9s %13s %15s %9s %9s\n", "window", "1x ms", "3x ms", "bare 3x ms", "scaling alone", "3x/1x",
              "3x/bare");
  // The main window as it opens, and a large one (a dialog of 640 x 480).
  for (const auto& [w, h] : {std::pair{360, 174}, std::pair{640, 480}}) {
    const double one = Median(Repaints(1, w, h)), three = Median(Repaints(3, w, h)),
                 bare = Median(BarePuts(3 * w, 3 * h));
    const double scaling = Median(ScalesOnly(w, h));
    std::printf("%-12s %9.3f %9.3f %13.3f %15.3f %9.2f %9.2f\n", (std::to_string(w) + "x" + std::to_string(h)).c_str(),
                one, three, bare, scaling, three / one, three / bare);
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
