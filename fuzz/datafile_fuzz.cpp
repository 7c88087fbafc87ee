// libFuzzer target for the reader of the program data file (TAMROD.DAT):
// one DOS path a line, read with the program's own line reader through the
// DOS layer's text streams. Any bytes give lines, never a crash; each line
// ends within its 256-byte buffer and holds no line feed; and the lines
// written back as the program writes them read back the same, in order.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dos/streams.h"
#include "listfile/resultread.h"

namespace {

int Memfd(const void* bytes, std::size_t size) {
  const int fd = memfd_create("dat", 0);
  if (fd < 0 || write(fd, bytes, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
  return fd;
}

std::vector<std::string> Lines(DOSFILE* in) {
  std::vector<std::string> lines;
  char line[256];
  while (ReadWholeLine(in, line)) {
    if (!std::memchr(line, '\0', 256) || std::strchr(line, '\n')) __builtin_trap();
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DOSFILE* in = plat::dos::StreamOf(Memfd(data, size), "rb");
  const std::vector<std::string> lines = Lines(in);
  dos_fclose(in);

  // Written as RecordSavedPath writes them; a CR at a line's end would join
  // the line end, so such a line is left out of the comparison.
  std::vector<std::string> kept;
  const int fd = Memfd("", 0);
  DOSFILE* out = plat::dos::StreamOf(dup(fd), "wb");
  for (const std::string& l : lines) {
    if (!l.empty() && l.back() == '\r') continue;
    if (dos_fprintf(out, "%s\n", l.c_str()) < 0) __builtin_trap();
    kept.push_back(l);
  }
  if (dos_fclose(out) != 0 || lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
  DOSFILE* back = plat::dos::StreamOf(fd, "rb");
  if (Lines(back) != kept) __builtin_trap();
  dos_fclose(back);
  return 0;
}
