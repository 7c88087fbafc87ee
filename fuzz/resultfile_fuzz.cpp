// libFuzzer target for the result file's reader, both versions, through the
// program's own code and the DOS layer's text streams: any bytes give an
// answer, never a crash. What it reads holds together: every text ends
// within its 256-byte field, the order is 1 or 2, no result line is empty,
// and a head that was read is read again the same from the head the
// program would write for it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/streams.h"
#include "listfile/resultread.h"

namespace {

// A stream over `bytes`, as dos_fopen gives one over a file.
DOSFILE* StreamOver(const void* bytes, std::size_t size) {
  const int fd = memfd_create("tmd", 0);
  if (fd < 0 || write(fd, bytes, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
  return plat::dos::StreamOf(fd, "rb");
}

void Check(const char* text) {
  if (!std::memchr(text, '\0', 256)) __builtin_trap();
}

bool Same(const ResultHead& a, const ResultHead& b) {
  if (std::strcmp(a.pattern, b.pattern) != 0 || a.order != b.order) return false;
  for (int i = 0; i < 3; ++i) {
    const AppSlot &x = a.slots[i], &y = b.slots[i];
    if (std::strcmp(x.commandLine, y.commandLine) != 0 || std::strcmp(x.workDir, y.workDir) != 0 ||
        std::strcmp(x.iconFile, y.iconFile) != 0 || x.iconIndex != y.iconIndex || x.showCmd != y.showCmd ||
        x.joinFiles != y.joinFiles) {
      return false;
    }
  }
  return true;
}

// The head as the program writes it (the lines of resultfile.cpp's WriteHead).
std::string Written(const ResultHead& h) {
  std::string f = std::string(ResultFileVersion11) + "\r\n" + h.pattern + "\r\n" + std::to_string(h.order) + "\r\n";
  for (int i = 0; i < 10; ++i) f += "\r\n";
  for (const AppSlot& s : h.slots) {
    f += std::string(s.commandLine) + "\r\n" + s.workDir + "\r\n" + s.iconFile + "\r\n" + std::to_string(s.iconIndex) +
         "\r\n" + std::to_string(s.showCmd) + "\r\n" + std::to_string(s.joinFiles) + "\r\n\r\n\r\n";
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DOSFILE* in = StreamOver(data, size);
  static ResultHead head, again;
  const short found = ReadResultHead(in, &head);
  if (found == HEAD_READ) {
    if (head.order != 1 && head.order != 2) __builtin_trap();
    Check(head.pattern);
    for (const AppSlot& s : head.slots) {
      Check(s.commandLine);
      Check(s.workDir);
      Check(s.iconFile);
    }
    char line[256];
    while (ReadResultLine(in, line)) {
      Check(line);
      if (line[0] == '\0') __builtin_trap();
    }
    // Texts with a line end or a NUL in them cannot be written back as they are.
    bool plain = true;
    auto is_plain = [&](const char* t) {
      for (; *t; ++t) plain = plain && *t != '\n' && *t != '\r';
    };
    is_plain(head.pattern);
    for (const AppSlot& s : head.slots) {
      is_plain(s.commandLine);
      is_plain(s.workDir);
      is_plain(s.iconFile);
    }
    if (plain) {
      const std::string written = Written(head);
      DOSFILE* back = StreamOver(written.data(), written.size());
      if (ReadResultHead(back, &again) != HEAD_READ || !Same(again, head)) __builtin_trap();
      dos_fclose(back);
    }
  } else if (found != HEAD_NOT_RESULT_FILE && found != HEAD_CUT_SHORT) {
    __builtin_trap();
  }
  dos_fclose(in);
  return 0;
}
