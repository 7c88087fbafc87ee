// The process's main: the platform's. It turns argv into the 16-bit command
// tail (arguments that are host paths of existing files or folders on a
// mapped drive become their DOS paths, the others stay as they stand, in
// Shift-JIS; one blank between them) and calls the program's WinMain with
// the show state WinExec asked for (SW_SHOWNORMAL otherwise), and with the
// previous instance the instance registry knows of. A drive map that cannot
// be read, or a scale that is not one, stops the start first (exit status 2).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/handles.h"
#include "display/display.h"
#include "display/scale.h"
#include "dos/dos.h"
#include "kernel/instances.h"
#include "kernel/module.h"
#include "text/sjis.h"
#include "user/inspect.h"
#include "user/user.h"
#include "win16/dos.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace {

std::string Argument(const char* arg) {
  struct stat st {};
  if (arg[0] && stat(arg, &st) == 0) {
    char real[PATH_MAX];
    if (realpath(arg, real)) {
      if (auto dos = plat::dos::TheDos().FromHost(real)) return *dos;
    }
  }
  auto sjis = plat::sjis::FromUtf8(arg);
  return sjis ? *sjis : std::string(arg);
}

// "--help" (-h) and "--version" (-V) as the only word are answered on
// standard output before anything else; any other first word stays the
// program's own (a result file's path).
bool AnsweredUsage(int argc, char** argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
    std::printf("tamrod 1.2\n");
    return true;
  }
  if (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0) return false;
  std::string dir = plat::ModuleHostPath();
  dir.erase(dir.rfind('/') + 1);
  std::printf(
      "Usage: tamrod [FILE.TMD | /I]\n"
      "  Tamrod, a file finder. Without a word it starts with an empty list (the first\n"
      "  instance shows the result files saved so far); FILE.TMD opens that result\n"
      "  file; /I opens the search dialog at once.\n"
      "  tamrod --help | -h | --version | -V\n"
      "\n"
      "Environment:\n"
      "  TAMROD_DRIVES      drive letters on folders: C=/home/me;D=/media/usb:removable\n"
      "                     (types removable, fixed, remote); without it C: is $HOME, Z: is /\n"
      "  TAMROD_EXTENSIONS  programs for extensions before the desktop's: TXT=Z:\\USR\\BIN\\MOUSEPAD;...\n"
      "  TAMROD_DISPLAY     headless: a virtual screen instead of $DISPLAY\n"
      "  TAMROD_SCALE       1, 2 or 3: each pixel shown that many times larger (a 4K screen: 2);\n"
      "                     without it GDK_SCALE, then the X resource Xft.dpi (168: 2, 264: 3)\n"
      "\n"
      "The history of saved result files is kept in %sTAMROD.DAT: beside the\n"
      "program when its folder is your own, else in $XDG_DATA_HOME/tamrod\n"
      "(~/.local/share/tamrod).\n",
      dir.c_str());
  return true;
}

// Said on standard error, a line each, and, where someone can read them,
// in one message box.
void Tell(const std::vector<std::string>& lines, UINT icon) {
  std::string all;
  for (const std::string& line : lines) {
    std::fprintf(stderr, "tamrod: %s\n", line.c_str());
    all += (all.empty() ? "" : "\n") + line;
  }
  const char* which = std::getenv("TAMROD_DISPLAY");
  const bool headless = which && std::strcmp(which, "headless") == 0;  // nobody there to answer a box
  if (auto display = headless ? nullptr : plat::OpenDisplay()) {
    plat::SetDisplay(std::move(display));
    const auto text = plat::sjis::FromUtf8(all);
    MessageBox(HWND(), text ? text->c_str() : all.c_str(), "Tamrod", MB_OK | icon);
  }
}

// A map that cannot be read stops the start (exit status 2); a drive whose
// folder cannot be read is said once and left out of every drive list.
void CheckDriveMap() {
  const char* map = std::getenv("TAMROD_DRIVES");
  std::string error;
  if (!map || !*map) return;
  const auto entries = plat::dos::ParseDriveMap(map, error);
  if (!entries) {
    Tell({error}, MB_ICONSTOP);
    std::exit(2);
  }
  std::vector<std::string> unreadable;
  for (const plat::dos::DriveMapEntry& e : *entries) {
    if (GetDriveType(e.drive) == DRIVE_NO_ROOT_DIR) {
      unreadable.push_back("TAMROD_DRIVES entry \"" + e.text + "\": the folder cannot be read; drive " +
                           static_cast<char>('A' + e.drive) + ": is left out");
    }
  }
  if (!unreadable.empty()) Tell(unreadable, MB_ICONEXCLAMATION);
}

// A scale other than 1, 2 or 3 stops the start (exit status 2); the box
// that says so is shown at the scale the desktop would have chosen.
void CheckScale() {
  const char* scale = std::getenv("TAMROD_SCALE");
  if (!scale || !*scale || plat::ParseScale(scale)) return;
  Tell({std::string("TAMROD_SCALE \"") + scale + "\": the scale is 1, 2 or 3"}, MB_ICONSTOP);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredUsage(argc, argv)) return 0;
  plat::InstallInspectionSignal();  // from here on a request is answered at the program's first wait
  CheckScale();
  CheckDriveMap();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += Argument(argv[i]);
  }
  int show = SW_SHOWNORMAL;
  if (const char* s = std::getenv("TAMROD_SHOW"); s && *s) {
    show = std::atoi(s);
    unsetenv("TAMROD_SHOW");  // for this process, not for what it starts
  }
  // Instances are handles of their own, like every other; a previous one
  // only says that another instance of this executable runs.
  auto new_instance = [&] {
    return HINSTANCE(plat::TheHandles().Add(plat::HandleKind::Instance, std::make_unique<plat::HandleObject>()));
  };
  char exe[PATH_MAX];
  const bool others = realpath("/proc/self/exe", exe) && plat::TheInstances().Join(exe);
  const HINSTANCE instance = new_instance();
  return WinMain(instance, others ? new_instance() : HINSTANCE(), tail.data(), show);
}
