// FindExecutable: the platform's association list, then the freedesktop
// default application of the file's MIME type. See win16/shell.h.
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "text/sjis.h"
#include "win16/shell.h"

namespace {

std::string Env(const char* name, const std::string& fallback) {
  // A variable that is set but empty counts as unset.
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string part; std::getline(ss, part, sep);) {
    // Empty parts are dropped, so doubled or trailing separators yield no entries.
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

std::string Upper(std::string s) {
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return s;
}

std::vector<std::string> DataDirs() {
  // The user's own directory comes first, so lookups that stop at the first hit prefer it.
  std::vector<std::string> dirs{Env("XDG_DATA_HOME", Env("HOME", "") + "/.local/share")};
  for (const auto& d : Split(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':')) dirs.push_back(d);
  return dirs;
}

// The MIME type of a host file name from the glob files: the heaviest match.
std::string MimeType(const std::string& name) {
  std::string best;
  // Starting below zero lets a glob of weight 0 match. The strict comparison below keeps the first
  // of equal weights, so earlier directories win ties.
  int weight = -1;
  for (const auto& dir : DataDirs()) {
    std::ifstream in(dir + "/mime/globs2");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      // The fields are weight, type, glob and optional flags: "50:text/plain:*.txt" gives
      // text/plain weight 50.
      const auto f = Split(line, ':');
      if (f.size() < 3) continue;
      const int w = std::atoi(f[0].c_str());
      // Without the cs flag case is ignored, so README.TXT matches *.txt.
      const bool case_sensitive = f.size() > 3 && f[3].find("cs") != std::string::npos;
      if (w > weight && fnmatch(f[2].c_str(), name.c_str(), case_sensitive ? 0 : FNM_CASEFOLD) == 0) {
        weight = w;
        best = f[1];
      }
    }
  }
  return best;
}

// The default desktop entry of a MIME type from mimeapps.list and defaults.list.
std::string DefaultDesktopEntry(const std::string& mime) {
  // The order is the precedence, as the first list with an answer ends the search: user
  // configuration, system configuration, then the data directories.
  std::vector<std::string> lists{Env("XDG_CONFIG_HOME", Env("HOME", "") + "/.config") + "/mimeapps.list"};
  for (const auto& d : Split(Env("XDG_CONFIG_DIRS", "/etc/xdg"), ':')) lists.push_back(d + "/mimeapps.list");
  for (const auto& d : DataDirs()) {
    lists.push_back(d + "/applications/mimeapps.list");
    lists.push_back(d + "/applications/defaults.list");
  }
  for (const auto& file : lists) {
    std::ifstream in(file);
    bool defaults = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] == '[') {
        defaults = line.rfind("[Default Applications]", 0) == 0;
        continue;
      }
      // Comparing with the "=" included keeps a type from matching a longer one that begins with
      // it.
      if (!defaults || line.compare(0, mime.size() + 1, mime + "=") != 0) continue;
      const auto ids = Split(line.substr(mime.size() + 1), ';');
      if (!ids.empty()) return ids[0];
    }
  }
  return {};
}

std::string ExecOf(const std::string& desktop_id) {
  for (const auto& d : DataDirs()) {
    std::ifstream in(d + "/applications/" + desktop_id);
    bool entry = false;
    for (std::string line; std::getline(in, line);) {
      // Other groups, such as desktop actions, may have Exec lines of their own; just those under
      // the main group count.
      if (!line.empty() && line[0] == '[') entry = line == "[Desktop Entry]";
      if (entry && line.rfind("Exec=", 0) == 0) return line.substr(5);
    }
  }
  return {};
}

std::string OnPath(const std::string& name) {
  // A name with a slash is returned as it stands, with no check that it can be run.
  if (name.find('/') != std::string::npos) return name;
  for (const auto& dir : Split(Env("PATH", ""), ':')) {
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

// The program an Exec line runs when all it adds is the files; else xdg-open.
std::string ProgramOf(const std::string& exec) {
  const auto words = Split(exec, ' ');
  if (words.empty()) return {};
  // The caller gets back a program name and no arguments, so options in the Exec line would be
  // lost. "app %f" gives app, while "app --view %f" goes to xdg-open.
  bool plain = true;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] != "%f" && words[i] != "%F" && words[i] != "%u" && words[i] != "%U") plain = false;
  }
  return plain ? OnPath(words[0]) : OnPath("xdg-open");
}

UINT Answer(const std::string& dos, LPSTR result, int size) {
  // The text needs room for its NUL: a size of 13 takes at most 12 bytes. Results above 32 mean
  // success to callers, hence 31 here and 42 below.
  if (dos.empty() || static_cast<int>(dos.size()) >= size) return 31;
  std::memcpy(result, dos.c_str(), dos.size() + 1);
  return 42;
}

}  // namespace

UINT FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result, int size) {
  if (!file || !result || size <= 0) return 31;
  // Emptied before the lookups, so each later failure leaves an empty string in the buffer.
  result[0] = '\0';
  plat::dos::Dos& dos = plat::dos::TheDos();
  std::string path = file;
  // The directory applies just to a bare name: "A.TXT" in "C:\DOCS" becomes "C:\DOCS\A.TXT". The
  // Shift-JIS helpers are needed because the second byte of a double-byte character can equal a
  // backslash.
  if (directory && *directory && !plat::sjis::HasChar(path, "\\:")) {
    path = std::string(directory) + (plat::sjis::EndsWithChar(directory, '\\') ? "" : "\\") + path;
  }
  plat::dos::DosPath p;
  std::string host;
  if (!dos.Parse(path, p) || dos.ToHost(p, host) != 0) return 2;
  const std::string name = p.parts.empty() ? "" : p.parts.back();
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Upper(name.substr(dot + 1));
  // The platform's own list first.
  for (const auto& entry : Split(Env("TAMROD_EXTENSIONS", ""), ';')) {
    // Entries have the form extension=program, compared without regard to case. The first match
    // settles the answer, even when its text does not fit and 31 comes back.
    const auto eq = entry.find('=');
    if (eq != std::string::npos && !ext.empty() && Upper(entry.substr(0, eq)) == ext) {
      return Answer(entry.substr(eq + 1), result, size);
    }
  }
  // Then the desktop's default application for the type of the host's long name.
  const std::string mime = MimeType(host.substr(host.rfind('/') + 1));
  if (mime.empty()) return 31;
  const std::string id = DefaultDesktopEntry(mime);
  if (id.empty()) return 31;
  const std::string program = ProgramOf(ExecOf(id));
  if (program.empty()) return 31;
  if (const auto program_dos = dos.FromHost(program)) return Answer(*program_dos, result, size);
  // No drive reaches it: its bare name, which WinExec finds along PATH as 3.1's did.
  const std::string bare = program.substr(program.rfind('/') + 1);
  const auto sjis = plat::sjis::FromUtf8(bare);
  // The bare name is given out only if the PATH search leads back to this same program; otherwise
  // a namesake in an earlier directory would be started instead. A name with no Shift-JIS form
  // also ends in 31.
  return sjis && OnPath(bare) == program ? Answer(*sjis, result, size) : 31;
}
