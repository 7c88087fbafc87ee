// Opening and launching files: what counts as a program.
#include "slots/launch.h"

#include <cstring>

BOOL IsExecutableName(LPCSTR path) {
  // A dot is never a double-byte character's trail byte: a search from the end is safe.
  LPCSTR dot = std::strrchr(path, '.');
  if (!dot) return FALSE;
  return std::strcmp(dot + 1, "EXE") == 0 || std::strcmp(dot + 1, "COM") == 0 || std::strcmp(dot + 1, "BAT") == 0;
}
