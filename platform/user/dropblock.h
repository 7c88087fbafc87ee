// Dropped-files blocks made and read by the platform itself, for files that
// cross the desktop: a block for files another program dropped, and the
// paths of a block the program posted to another program's window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"
#include "win16/types.h"

namespace plat {

// The block's paths as they stand in it; empty when it does not hold together.
TAMROD_API std::vector<std::string_view> DropBlockPaths(std::string_view block);
// A new block of `paths` dropped at `point`: as many as fit below 64 KB, in
// order (the block's sizes are 16-bit). None when memory runs out.
TAMROD_API HGLOBAL MakeDropBlock(const std::vector<std::string>& paths, POINT point, bool non_client);
// A copy of another instance's block with the drop point put right for the
// window it fell on; none when it does not hold together.
TAMROD_API HGLOBAL CopyDropBlock(std::string_view block, POINT point, bool non_client);

}  // namespace plat
