// Files by handle (OpenFile, _lopen, _lcreat, _lread, _lwrite, _llseek,
// _lclose), the opening of text-mode streams (streams.cpp has the rest),
// files replaced whole, locking, renaming and removing, and temporary
// files, all on DOS paths. A file is created under the name it is given; a
// directory is never deleted as a file. Only regular files are opened: a
// FIFO, a device or a socket is a file that cannot be opened, and opening
// never waits for another program.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <string>

#include "dos/dos.h"
#include "dos/streams.h"
#include "text/sjis.h"

namespace plat::dos {
namespace {

// The host path of a DOS file path, and its full DOS form. 0, or the DOS error.
unsigned Resolve(LPCSTR path, std::string& host, std::string* full = nullptr, const Entry** entry = nullptr) {
  Dos& dos = TheDos();
  DosPath p;
  if (!path || !dos.Parse(path, p)) return ERROR_PATH_NOT_FOUND;
  const Entry* e = nullptr;
  const unsigned err = dos.ToHost(p, host, &e);
  if (full) {
    if (e) p.parts.back() = e->dos();
    *full = Dos::Format(p);
  }
  if (entry) *entry = e;
  return err;
}

void Note(OFSTRUCT* of, unsigned err, const std::string& full) {
  if (!of) return;
  of->cBytes = static_cast<BYTE>(std::min<std::size_t>(sizeof(OFSTRUCT), 255));  // a byte: it cannot say more
  of->fFixedDisk = 1;
  of->nErrCode = static_cast<UINT>(err);
  std::memset(of->szPathName, 0, sizeof of->szPathName);
  std::memcpy(of->szPathName, full.data(), std::min(full.size(), sizeof of->szPathName - 1));
}

unsigned ErrnoToDos() {
  switch (errno) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_ACCESS_DENIED;
  }
}

// `host` opened with `flags` when it is a regular file (or is made one by
// O_CREAT); -1 with errno set otherwise. O_NONBLOCK keeps a FIFO from
// holding the open until a writer or reader comes; it is taken off again.
int OpenRegular(const std::string& host, int flags) {
  const int fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenFlags(UINT style) {
  switch (style & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
  }
}

}  // namespace
}  // namespace plat::dos

using namespace plat::dos;

HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style) {
  std::string host, full;
  const Entry* e = nullptr;
  const unsigned err = Resolve(path, host, &full, &e);
  const bool is_dir = e && (e->attrib & _A_SUBDIR);
  if (style & OF_CREATE) {
    if (err == ERROR_PATH_NOT_FOUND || is_dir) {
      Note(of, is_dir ? ERROR_ACCESS_DENIED : err, full);
      return HFILE_ERROR;
    }
    TheDos().FilesChanged();
    const int fd = OpenRegular(host, O_CREAT | O_TRUNC | ((style & 3) == OF_READ ? O_RDWR : OpenFlags(style)));
    Note(of, fd < 0 ? ErrnoToDos() : 0, full);
    return fd < 0 ? HFILE_ERROR : fd;
  }
  if (err != 0) {
    Note(of, err, full);
    return HFILE_ERROR;
  }
  if (style & OF_EXIST) {
    // Asked of the disk, not of a kept listing: the file may have gone since.
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) {
      Note(of, ERROR_FILE_NOT_FOUND, full);
      return HFILE_ERROR;
    }
    Note(of, 0, full);
    return 1;  // the file is there; no handle stays open
  }
  if (style & OF_DELETE) {
    TheDos().FilesChanged();
    TheDos().KeepNames();
    // As on DOS, a read-only file is not deleted, whoever asks.
    struct stat st {};
    const bool read_only = lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !Writable(st);
    if (is_dir || read_only || unlink(host.c_str()) != 0) {
      Note(of, is_dir || read_only ? ERROR_ACCESS_DENIED : ErrnoToDos(), full);
      return HFILE_ERROR;
    }
    Note(of, 0, full);
    return 1;
  }
  if (is_dir) {
    Note(of, ERROR_ACCESS_DENIED, full);
    return HFILE_ERROR;
  }
  const int fd = OpenRegular(host, OpenFlags(style));
  Note(of, fd < 0 ? ErrnoToDos() : 0, full);
  return fd < 0 ? HFILE_ERROR : fd;
}

HFILE _lopen(LPCSTR path, int mode) { return OpenFile(path, nullptr, static_cast<UINT>(mode & 3)); }
HFILE _lcreat(LPCSTR path, int) { return OpenFile(path, nullptr, OF_CREATE | OF_READWRITE); }

UINT _lread(HFILE file, void* buffer, UINT count) {
  const ssize_t n = read(file, buffer, count);
  return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  const ssize_t n = write(file, buffer, count);
  return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  const off_t pos = lseek(file, offset, origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET);
  return pos < 0 ? HFILE_ERROR : static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) { return close(file) == 0 ? 0 : HFILE_ERROR; }

DOSFILE* dos_fopen(LPCSTR path, LPCSTR mode) {
  if (!mode) return nullptr;
  std::string host;
  const Entry* e = nullptr;
  const unsigned err = Resolve(path, host, nullptr, &e);
  const bool reading = mode[0] == 'r';
  if ((reading && err != 0) || err == ERROR_PATH_NOT_FOUND || (e && (e->attrib & _A_SUBDIR))) return nullptr;
  if (!reading) TheDos().FilesChanged();
  const int fd = OpenRegular(host, reading ? O_RDONLY : O_WRONLY | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC));
  if (fd < 0) return nullptr;
  const std::size_t slash = host.rfind('/');
  const bool scratch =
      !TheDos().temp_dir.empty() && slash != std::string::npos && host.compare(0, slash, TheDos().temp_dir) == 0;
  DOSFILE* f = StreamOf(fd, reading ? "rb" : mode[0] == 'a' ? "ab" : "wb", scratch);
  if (!f) close(fd);
  return f;
}

namespace {

// Twins of `name` in `dir` that a save killed on its way left behind: no
// running writer holds their lock, and they are older than a minute (a
// writer locks its twin the moment it makes it).
void RemoveLeftTwins(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const std::string prefix = "." + name + ".";
  const time_t now = time(nullptr);
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() != prefix.size() + 8 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) {
      continue;
    }
    const int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 60 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dirfd(d), e->d_name, 0);
    }
    close(fd);
  }
  closedir(d);
}

}  // namespace

DOSFILE* dos_freplace(LPCSTR path) {
  std::string host;
  const Entry* e = nullptr;
  const unsigned err = Resolve(path, host, nullptr, &e);
  if (err == ERROR_PATH_NOT_FOUND || (e && (e->attrib & _A_SUBDIR))) return nullptr;
  // The file the name stands for: a link stays a link, its target is replaced.
  std::error_code ec;
  const std::filesystem::path real =
      std::filesystem::exists(host, ec) ? std::filesystem::canonical(host, ec) : std::filesystem::path(host);
  if (ec) return nullptr;
  struct stat old {};
  const bool existed = stat(real.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return nullptr;
  // A file the user may not write is not replaced, as opening it to write fails.
  if (existed && !Writable(old)) return nullptr;
  TheDos().FilesChanged();
  const std::string dir = real.parent_path().string(), name = real.filename().string();
  RemoveLeftTwins(dir, name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%04x%04x", static_cast<unsigned>(getpid()) & 0xFFFF,
                  static_cast<unsigned>(std::rand()) & 0xFFFF);
    const std::string twin = (dir.empty() ? "" : dir + "/") + "." + name + suffix;
    const int fd = open(twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    flock(fd, LOCK_EX);                            // being written: no other save takes it for one left behind
    if (existed) fchmod(fd, old.st_mode & 07777);  // the file keeps who may read and write it
    DOSFILE* file = ReplacingStreamOf(fd, twin, real.string());
    if (!file) {
      close(fd);
      unlink(twin.c_str());
    }
    return file;
  }
  return nullptr;
}

int dos_fcommit(DOSFILE* file) {
  TheDos().FilesChanged();
  TheDos().KeepNames();  // a saved list names files by what the program was given
  return CommitStream(file);
}

int _locking(HFILE file, int mode, long) {
  if (mode == _LK_UNLCK) return flock(file, LOCK_UN) == 0 ? 0 : -1;
  // As the C runtime's ten tries a second apart: up to ten seconds, then a failure.
  for (int tries = 0; tries < 10 * 20; ++tries) {
    if (flock(file, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return -1;
    usleep(50000);
  }
  return -1;
}

int dos_rename(LPCSTR from, LPCSTR to) {
  std::string a, b;
  if (Resolve(from, a) != 0 || Resolve(to, b) == ERROR_PATH_NOT_FOUND) return -1;
  TheDos().FilesChanged();
  return std::rename(a.c_str(), b.c_str()) == 0 ? 0 : -1;
}

int dos_remove(LPCSTR path) {
  TheDos().KeepNames();
  std::string host;
  const Entry* e = nullptr;
  if (Resolve(path, host, nullptr, &e) != 0 || (e && (e->attrib & _A_SUBDIR))) return -1;
  TheDos().FilesChanged();
  struct stat st {};
  if (lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !Writable(st)) return -1;  // read-only
  return unlink(host.c_str()) == 0 ? 0 : -1;
}

namespace {

// The host directory of temporary files: TAMROD_TEMP, else the host's when a
// drive reaches it, else tamrod/tmp in the user's cache directory; when no
// drive reaches any of them, the first is given a drive of its own.
const std::string& TempDir() {
  Dos& dos = TheDos();
  if (!dos.temp_dir.empty()) return dos.temp_dir;
  std::vector<std::string> choices;
  if (const char* t = std::getenv("TAMROD_TEMP"); t && *t) choices.emplace_back(t);
  const char* tmp = std::getenv("TMPDIR");
  choices.emplace_back(tmp && *tmp ? tmp : "/tmp");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (cache && *cache) choices.push_back(std::string(cache) + "/tamrod/tmp");
  else if (home && *home) choices.push_back(std::string(home) + "/.cache/tamrod/tmp");
  std::string usable;  // the first that is there, reached by a drive or not
  for (const std::string& c : choices) {
    std::error_code ec;
    std::filesystem::create_directories(c, ec);
    if (!std::filesystem::is_directory(c, ec)) continue;
    if (usable.empty()) usable = c;
    if (dos.FromHost(c)) {
      dos.temp_dir = c;
      return dos.temp_dir;
    }
  }
  // No drive reaches one: a drive of the platform's own does, which no
  // search lists, so that a sort never fails for want of a folder.
  if (!usable.empty() && dos.AddOwnDrive(usable) >= 0) dos.temp_dir = usable;
  return dos.temp_dir;
}

}  // namespace

BYTE GetTempDrive(char) {
  const std::string& dir = TempDir();
  const auto dos = dir.empty() ? std::nullopt : TheDos().FromHost(dir);
  return static_cast<BYTE>(dos ? (*dos)[0] : 'C');
}

int GetTempFileName(BYTE, LPCSTR prefix, UINT unique, LPSTR buffer) {
  const std::string& dir = TempDir();
  if (!buffer || dir.empty()) return 0;
  const auto dos_dir = TheDos().FromHost(dir);
  if (!dos_dir) return 0;
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : "TMP";
  for (auto& c : pre) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  unsigned start = unique ? unique : static_cast<unsigned>(getpid() ^ std::rand());
  for (unsigned k = 0; k < 0x10000; ++k) {
    const unsigned number = ((start + k) & 0xFFFF) ? (start + k) & 0xFFFF : 1;
    char name[16];
    std::snprintf(name, sizeof name, "%s%04X.TMP", pre.c_str(), number);
    const std::string host = dir + "/" + name;
    if (unique == 0) {
      // Made here, new and only the user's, so that nobody else's file is taken over.
      TheDos().FilesChanged();
      const int fd = open(host.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return 0;
      }
      close(fd);
    }
    std::string dos = *dos_dir;
    if (!plat::sjis::EndsWithChar(dos, '\\')) dos += '\\';
    dos += name;
    if (dos.size() > 255) return 0;
    std::memcpy(buffer, dos.c_str(), dos.size() + 1);
    return static_cast<int>(number);
  }
  return 0;
}
