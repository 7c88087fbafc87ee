// The module: the executable's own DOS path.
#include <unistd.h>

#include <cstring>

#include "dos/dos.h"
#include "win16/kernel.h"

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  char host[4096];
  const ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
  if (n <= 0) return 0;
  host[n] = '\0';
  const auto dos = plat::dos::TheDos().FromHost(host);
  // A path that does not fit is refused, never cut.
  if (!dos || static_cast<int>(dos->size()) >= size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, dos->c_str(), dos->size() + 1);
  return static_cast<int>(dos->size());
}
