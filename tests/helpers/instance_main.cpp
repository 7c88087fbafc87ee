// A program for the instance test. The first instance (and only when
// INST_REGISTER is 1) registers the class "TamrodShared", INST_DELAY_MS
// milliseconds after it started when that is set; every instance
// then makes a window of it and writes to INST_OUT "previous created":
// whether it had a previous instance and whether the window was made by the
// class's procedure. It ends when the file INST_GO exists.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/helpers/instance_main.h"
#include "win16/kernel.h"

static BOOL created_by_proc = FALSE;

LRESULT CALLBACK SHAREDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) created_by_proc = TRUE;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int) {
  const char* reg = std::getenv("INST_REGISTER");
  if (!previous && reg && std::strcmp(reg, "1") == 0) {
    if (const char* delay = std::getenv("INST_DELAY_MS")) usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
    WNDCLASS wc{};
    wc.lpfnWndProc = SHAREDPROC;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(HINSTANCE(), MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = "TamrodShared";
    if (!RegisterClass(&wc)) return 3;
  }
  HWND w =
      CreateWindow("TAMRODSHARED", "x", WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 100, HWND(), HMENU(), instance, nullptr);
  // Written aside and renamed into place: the test reads it once it is there.
  const std::string out = std::getenv("INST_OUT"), part = out + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  if (!f) return 2;
  std::fprintf(f, "%d %d\n", previous ? 1 : 0, created_by_proc ? 1 : 0);
  if (std::fclose(f) != 0 || std::rename(part.c_str(), out.c_str()) != 0) return 2;
  while (access(std::getenv("INST_GO"), F_OK) != 0) usleep(10000);
  if (w) DestroyWindow(w);
  return 0;
}
