// Files by handle (OpenFile, _lopen, _lcreat, _lread, _lwrite, _llseek,
// _lclose), text-mode streams, renaming and removing, and temporary files,
// all on DOS paths. A file is created under the name it is given; a
// directory is never deleted as a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <string>

#include "dos/dos.h"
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
    if (e) p.parts.back() = e->dos;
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
    const int fd = open(host.c_str(), O_CREAT | O_TRUNC | O_CLOEXEC | ((style & 3) == OF_READ ? O_RDWR : OpenFlags(style)), 0666);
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
  const int fd = open(host.c_str(), OpenFlags(style) | O_CLOEXEC);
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

struct DOSFILE {
  FILE* f;
};

DOSFILE* dos_fopen(LPCSTR path, LPCSTR mode) {
  if (!mode) return nullptr;
  std::string host;
  const Entry* e = nullptr;
  const unsigned err = Resolve(path, host, nullptr, &e);
  const bool reading = mode[0] == 'r';
  if ((reading && err != 0) || err == ERROR_PATH_NOT_FOUND || (e && (e->attrib & _A_SUBDIR))) return nullptr;
  if (!reading) TheDos().FilesChanged();
  FILE* f = std::fopen(host.c_str(), reading ? "rb" : mode[0] == 'a' ? "ab" : "wb");
  return f ? new DOSFILE{f} : nullptr;
}

LPSTR dos_fgets(LPSTR buffer, int size, DOSFILE* file) {
  if (!buffer || size <= 0 || !file) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = std::getc(file->f);
    if (c == EOF) break;
    if (c == '\r') {
      const int next = std::getc(file->f);
      if (next == '\n') c = '\n';  // the CR of a line end goes
      else if (next != EOF) std::ungetc(next, file->f);
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n == 0 ? nullptr : buffer;
}

int dos_fprintf(DOSFILE* file, LPCSTR format, ...) {
  if (!file || !format) return -1;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return -1;
  }
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(n));
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return std::fwrite(out.data(), 1, out.size(), file->f) == out.size() ? n : -1;
}

int dos_fclose(DOSFILE* file) {
  if (!file) return -1;
  const int r = std::fclose(file->f);
  delete file;
  return r == 0 ? 0 : -1;
}

int dos_rename(LPCSTR from, LPCSTR to) {
  std::string a, b;
  if (Resolve(from, a) != 0 || Resolve(to, b) == ERROR_PATH_NOT_FOUND) return -1;
  TheDos().FilesChanged();
  return std::rename(a.c_str(), b.c_str()) == 0 ? 0 : -1;
}

int dos_remove(LPCSTR path) {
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
  if (const char* t = std::getenv("TAMROD_TEMP"); t && *t) choices.push_back(t);
  const char* tmp = std::getenv("TMPDIR");
  choices.push_back(tmp && *tmp ? tmp : "/tmp");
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
