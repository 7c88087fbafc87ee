// The icon readers, free of handles and files, so that a fuzzer can drive
// them: .ICO data (one icon: its best 32 by 32 image), and the icon groups of
// 16-bit (NE) and 32-bit (PE) Windows programs and libraries. Images are
// 1, 4, 8, 24 or 32-bit DIBs with their masks, or PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace plat {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row by row from the top
};

// The number of icons, or nothing when the data is no icon file, program or library.
std::optional<std::size_t> IconCount(const std::uint8_t* data, std::size_t size);
// Icon `index` decoded, or nothing when there is no such icon or it cannot be read.
std::optional<Picture> IconPicture(const std::uint8_t* data, std::size_t size, std::size_t index);

}  // namespace plat
