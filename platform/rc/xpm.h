// Reading icons and cursors from XPM files (the C-source form of XPM 3):
// size, colours (#RGB forms, black, white, None), pixels, and the optional
// hot spot of the header line.
#pragma once

#include <string>

#include "rc/model.h"

namespace rc {

// Fills width, height, hot spot and pixels of `image`; throws CompileError
// naming `file` on anything it cannot read.
void ReadXpm(const std::string& file, Image& image);

}  // namespace rc
