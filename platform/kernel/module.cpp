// The module: the program's own file as the program sees it. A copy in a
// folder of the user's own is named where it is, and its data file lies
// beside it; an installed copy (a folder the user cannot write, or none
// that a drive reaches) is named through a link in the user's data folder,
// so the program can always write beside its module and start itself again.
#include "kernel/module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "win16/kernel.h"

namespace plat {
namespace {

std::string Executable() {
  char host[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
  if (n <= 0) return {};
  host[n] = '\0';
  return host;
}

// A folder of the user's own that the user may write, reached by a drive.
bool UsableBeside(const std::string& exe) {
  const std::string dir = exe.substr(0, exe.rfind('/') + 1);
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && st.st_uid == geteuid() && access(dir.c_str(), W_OK | X_OK) == 0 &&
         dos::TheDos().FromHost(exe).has_value();
}

// `link` made a link to `exe`, replacing a link to elsewhere (another
// install ran last); anything that is not a link is left alone.
bool LinkTo(const std::string& link, const std::string& exe) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return false;
    char target[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == exe) return true;
  }
  const std::string fresh = link + "." + std::to_string(getpid());
  unlink(fresh.c_str());
  if (symlink(exe.c_str(), fresh.c_str()) != 0) return false;
  if (rename(fresh.c_str(), link.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string ModuleHostPath() {
  std::string exe = Executable();
  if (exe.empty() || UsableBeside(exe)) return exe;
  const std::string dir = dos::UserDataFolder();
  std::string link = dir + "/tamrod";
  if (dir.empty() || !dos::MakePrivateFolders(dir) || !LinkTo(link, exe)) return exe;
  return link;
}

}  // namespace plat

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  static const std::string host = plat::ModuleHostPath();
  plat::dos::Dos& dos = plat::dos::TheDos();
  auto path = host.empty() ? std::nullopt : dos.FromHost(host);
  // A folder outside every drive: a drive of the platform's own, which no search lists.
  if (!path && !host.empty() && dos.AddOwnDrive(host.substr(0, host.rfind('/'))) >= 0) path = dos.FromHost(host);
  // A path that does not fit is refused, never cut.
  if (!path || static_cast<int>(path->size()) >= size) return 0;
  std::memcpy(buffer, path->c_str(), path->size() + 1);
  return static_cast<int>(path->size());
}
