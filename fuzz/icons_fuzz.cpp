// libFuzzer target for the icon readers: any bytes, as an .ICO file or a
// Windows program, must give an answer and never a crash or an over-read.
#include <cstddef>
#include <cstdint>

#include "shell/icon_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto count = plat::IconCount(data, size);
  if (!count) return 0;
  for (std::size_t i = 0; i < *count && i < 8; ++i) {
    if (const auto p = plat::IconPicture(data, size, i)) {
      // Every pixel of a decoded picture is there to be read.
      volatile std::uint32_t sum = 0;
      for (std::uint32_t px : p->argb) sum = sum + px;
      if (p->argb.size() != static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height)) __builtin_trap();
    }
  }
  return 0;
}
