// The module's export table (see exports.h).
#include "kernel/exports.h"

#include <span>

namespace plat {
namespace {

// A function-local static, so it is usable even when a static initializer in another file
// registers before main. Until then the span is empty and look-ups find nothing.
std::span<const ExportEntry>& Table() {
  static std::span<const ExportEntry> table;
  return table;
}

}  // namespace

bool SetModuleExports(const ExportEntry* entries, std::size_t count) {
  // Only the span is kept, not a copy: the entries must outlive every look-up.
  Table() = std::span<const ExportEntry>(entries, count);
  return true;
}

FARPROC ExportByName(std::string_view name) {
  for (const ExportEntry& e : Table()) {
    if (name == e.name) return e.proc;
  }
  return nullptr;
}

const char* ExportName(FARPROC proc) {
  for (const ExportEntry& e : Table()) {
    if (e.proc == proc) return e.name;
  }
  return nullptr;
}

}  // namespace plat
