// libFuzzer target for the text/uri-list reader: any bytes from a drag
// source give an answer, never a crash; every path it answers is absolute
// and holds no NUL, and writing the paths and reading them back gives them
// again (what the program drags out reads the same in another instance).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "user/urilist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  const auto paths = plat::urilist::Read(list, "thishost");
  if (!paths) return 0;
  for (const auto& p : *paths) {
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) __builtin_trap();
  }
  const auto again = plat::urilist::Read(plat::urilist::Write(*paths), "");
  if (!again || *again != *paths) __builtin_trap();
  return 0;
}
