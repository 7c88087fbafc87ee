// The process's main: the platform's. It turns argv into the 16-bit command
// tail (arguments that are host paths of existing files or folders on a
// mapped drive become their DOS paths, the others stay as they stand, in
// Shift-JIS; one blank between them) and calls the program's WinMain with
// the show state WinExec asked for (SW_SHOWNORMAL otherwise), and with the
// previous instance the instance registry knows of.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "core/platform.h"
#include "text/sjis.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace {

std::string Argument(const char* arg) {
  struct stat st {};
  if (arg[0] && stat(arg, &st) == 0) {
    char real[PATH_MAX];
    if (realpath(arg, real)) {
      if (auto dos = plat::Platform::Get().dos().FromHost(real)) return *dos;
    }
  }
  auto sjis = plat::sjis::FromUtf8(arg);
  return sjis ? *sjis : std::string(arg);
}

}  // namespace

int main(int argc, char** argv) {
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
  plat::Platform& platform = plat::Platform::Get();
  // Instances are handles of their own, like every other; a previous one
  // only says that another instance of this executable runs.
  auto new_instance = [&] {
    return HINSTANCE(platform.handles().Add(plat::HandleKind::Instance, std::make_unique<plat::HandleObject>()));
  };
  char exe[PATH_MAX];
  const bool others = realpath("/proc/self/exe", exe) && platform.instances().Join(exe);
  const HINSTANCE instance = new_instance();
  return WinMain(instance, others ? new_instance() : HINSTANCE(), tail.data(), show);
}
