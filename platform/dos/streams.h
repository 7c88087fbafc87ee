// The text-mode streams behind dos_fopen and dos_freplace, on a descriptor
// the file layer opened: they hold no DOS state, so that the readers built on
// them can be fuzzed without drives.
#pragma once

#include <string>

#include "win16/dos.h"

namespace plat::dos {

// A stream over `fd` ("rb", "wb" or "ab"); nullptr leaves `fd` open. A
// scratch file (one in the temporary folder) is flushed at its close and its
// errors reported, but not synced to the disk: nothing of it is to outlive a
// crash.
DOSFILE* StreamOf(int fd, const char* mode, bool scratch = false);
// The same for a twin that is to take `target`'s place at CommitStream.
DOSFILE* ReplacingStreamOf(int fd, std::string twin, std::string target);
// Flushes, syncs and closes a replacing stream and renames its twin over its
// target: 0, or -1 with the twin removed and the target as it was.
int CommitStream(DOSFILE* file);

}  // namespace plat::dos
