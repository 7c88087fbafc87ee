// WinExec: see win16/kernel.h. Started with posix_spawn, which reports a
// failed exec before it returns; a thread of its own waits for each child,
// so that none is left a zombie and nothing else's waiting is disturbed.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "text/sjis.h"
#include "win16/kernel.h"

extern char** environ;

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

// The host path of a DOS path that names something existing; empty when it does not.
std::string ExistingHost(const std::string& dos_path, unsigned* error = nullptr) {
  plat::dos::Dos& dos = plat::dos::TheDos();
  plat::dos::DosPath p;
  std::string host;
  const unsigned err = dos.Parse(dos_path, p) ? dos.ToHost(p, host) : ERROR_PATH_NOT_FOUND;
  if (error) *error = err;
  return err == 0 ? host : std::string();
}

bool HasSeparator(const std::string& w) { return plat::sjis::HasChar(w, "\\/:"); }

// A bare name on PATH, as typed and in lower case.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string lower = name;
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    for (const std::string& n : {name, lower}) {
      std::string full = (dir.empty() ? "." : dir) + "/" + n;
      struct stat st {};
      if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return full;
    }
    start = end + 1;
  }
  return {};
}

// A file a Linux process cannot be: a DOS or Windows program ("MZ"), or one without the execute right.
bool Runnable(const std::string& host) {
  if (access(host.c_str(), X_OK) != 0) return false;
  FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  char magic[2] = {};
  const bool mz = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'M' && magic[1] == 'Z';
  std::fclose(f);
  return !mz;
}

}  // namespace

UINT WinExec(LPCSTR command_line, UINT show) {
  if (!command_line) return 2;
  const std::vector<std::string> words = Words(command_line);
  if (words.empty()) return 2;
  plat::dos::Dos& dos = plat::dos::TheDos();
  // The program: a DOS path, or a bare name in the current DOS directory, then on PATH.
  std::string program;
  unsigned err = 0;
  if (HasSeparator(words[0])) {
    program = ExistingHost(words[0], &err);
    if (program.empty()) return err == ERROR_PATH_NOT_FOUND ? 3 : 2;
  } else {
    program = ExistingHost(words[0]);
    if (program.empty()) program = OnPath(words[0]);
    if (program.empty()) return 2;
  }
  if (!Runnable(program)) return 11;
  std::vector<std::string> args{program};
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string host = ExistingHost(words[i]);
    if (!host.empty()) {
      args.push_back(host);
    } else {
      // As it stands, but in the host's text.
      auto utf8 = plat::sjis::ToUtf8(words[i]);
      args.push_back(utf8 ? *utf8 : words[i]);
    }
  }
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment, with the show state for an instance of this program.
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "TAMROD_SHOW=", 12) != 0) env_store.emplace_back(*e);
  }
  env_store.push_back("TAMROD_SHOW=" + std::to_string(show));
  std::vector<char*> envp;
  envp.reserve(env_store.size());
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  // In the host folder of the current DOS directory.
  std::string cwd = dos.cwd_host(dos.current_drive());
  if (cwd.empty()) {
    plat::dos::DosPath here{dos.current_drive(), dos.cwd(dos.current_drive())};
    dos.ToHost(here, cwd);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  dos.KeepNames();  // the names on its command line keep naming these files
  const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return r == ENOENT ? 2 : r == ENOEXEC || r == EACCES ? 11 : 0;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<UINT>(33 + pid % 30000);
}
