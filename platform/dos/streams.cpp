// Text-mode streams: "\n" goes out as CR LF, a CR before an LF is dropped on
// reading, a line is read as the C runtime reads it. A stream that writes
// remembers any failed write, and its close reports it (after a flush and a
// sync), so that nothing the program believes written was lost. A replacing
// stream writes a twin and renames it over its target only at its commit;
// closed without one, or failing on the way, it leaves the target untouched.
// A stream that reads a file reads what the file held when it was opened,
// no further: a file another program is still writing ends there.
#include "dos/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

struct DOSFILE {
  FILE* f;
  bool writing = false;
  bool failed = false;   // a write went wrong
  bool scratch = false;  // closed without a sync
  std::string twin;      // a replacing stream's own file, and the file it replaces
  std::string target;
};

namespace plat::dos {
namespace {

// Flushes and syncs a writing stream and closes it: false when anything it
// was given did not reach the file.
bool Finish(DOSFILE* file) {
  bool ok = !file->failed;
  if (file->writing) {
    ok = std::fflush(file->f) == 0 && !std::ferror(file->f) && (file->scratch || fsync(fileno(file->f)) == 0) && ok;
  }
  ok = std::fclose(file->f) == 0 && ok;
  return ok;
}

int Write(DOSFILE* file, const char* text, std::size_t size) {
  // Each run up to a line feed as it is, then CR LF for the line feed.
  for (const char* end = text + size; text < end;) {
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
    const std::size_t run = static_cast<std::size_t>((lf ? lf : end) - text);
    if ((run && std::fwrite(text, 1, run, file->f) != run) || (lf && std::fwrite("\r\n", 1, 2, file->f) != 2)) {
      file->failed = true;
      return -1;
    }
    text += run + (lf ? 1 : 0);
  }
  return 0;
}

// A file read up to the size it had when it was opened.
struct Bounded {
  int fd;
  off_t left;
};

ssize_t BoundedRead(void* cookie, char* buffer, std::size_t size) {
  auto* b = static_cast<Bounded*>(cookie);
  if (b->left <= 0) return 0;
  ssize_t n;
  do {
    n = read(b->fd, buffer, std::min(size, static_cast<std::size_t>(b->left)));
  } while (n < 0 && errno == EINTR);
  if (n > 0) b->left -= n;
  return n;
}

int BoundedClose(void* cookie) {
  auto* b = static_cast<Bounded*>(cookie);
  const int r = close(b->fd);
  delete b;
  return r;
}

FILE* OpenForReading(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fdopen(fd, "r");
  const off_t here = lseek(fd, 0, SEEK_CUR);
  auto* b = new Bounded{fd, st.st_size - std::max<off_t>(here, 0)};
  FILE* f = fopencookie(b, "r", cookie_io_functions_t{BoundedRead, nullptr, nullptr, BoundedClose});
  if (!f) delete b;
  return f;
}

}  // namespace

DOSFILE* StreamOf(int fd, const char* mode, bool scratch) {
  FILE* f = mode[0] == 'r' ? OpenForReading(fd) : fdopen(fd, mode);
  if (!f) return nullptr;
  auto* file = new DOSFILE{f, false, false, scratch, {}, {}};
  file->writing = mode[0] != 'r';
  return file;
}

DOSFILE* ReplacingStreamOf(int fd, std::string twin, std::string target) {
  DOSFILE* file = StreamOf(fd, "wb");
  if (!file) return nullptr;
  file->twin = std::move(twin);
  file->target = std::move(target);
  return file;
}

int CommitStream(DOSFILE* file) {
  if (!file) return -1;
  const std::string twin = std::move(file->twin), target = std::move(file->target);
  const bool written = Finish(file);
  delete file;
  if (twin.empty()) return written ? 0 : -1;
  if (written && std::rename(twin.c_str(), target.c_str()) == 0) return 0;
  unlink(twin.c_str());
  return -1;
}

}  // namespace plat::dos

LPSTR dos_fgets(LPSTR buffer, int size, DOSFILE* file) {
  if (!buffer || size <= 0 || !file) return nullptr;
  // The C runtime's own line reading (a stream is read by one thread: no
  // lock), then its CR LF mended. The buffer is cleared first: a line may
  // hold NUL bytes, and its end is found by its LF.
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  if (size == 1 || !fgets_unlocked(buffer, size, file->f)) {
    buffer[0] = '\0';  // (what a failed read left is undefined)
    return nullptr;
  }
  if (char* lf = static_cast<char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(size - 1)))) {
    if (lf > buffer && lf[-1] == '\r') {
      lf[-1] = '\n';
      lf[0] = '\0';
    }
  } else if (buffer[size - 2] == '\r') {  // a full buffer that ends on a CR: its LF is part of it
    const int next = getc_unlocked(file->f);
    if (next == '\n') buffer[size - 2] = '\n';
    else if (next != EOF) std::ungetc(next, file->f);
  }
  return buffer;
}

int dos_fputs(LPCSTR text, DOSFILE* file) {
  if (!file || !text) return -1;
  return plat::dos::Write(file, text, std::strlen(text));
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
  return plat::dos::Write(file, text.data(), text.size()) == 0 ? n : -1;
}

int dos_fclose(DOSFILE* file) {
  if (!file) return -1;
  if (!file->twin.empty()) {
    // Closed without its commit: the replacement is given up.
    unlink(file->twin.c_str());
    file->twin.clear();
    plat::dos::CommitStream(file);
    return 0;
  }
  return plat::dos::CommitStream(file);
}
