// Where the program's module lives for the program: the host path that
// GetModuleFileName names (and whose folder holds its data file).
#pragma once

#include <string>

#include "core/api.h"

namespace plat {

// The executable itself when its folder is the user's own, writable and
// reached by a drive; else a link to it in the user's data folder
// ($XDG_DATA_HOME/tamrod, made on first use), which a drive of the
// platform's own reaches when none of the map does. Empty only when that
// folder cannot be made.
TAMROD_API std::string ModuleHostPath();

}  // namespace plat
