// Writing a compiled script as C++ source: constant rcdata tables and a
// static initialiser that registers them as the module's resources.
#pragma once

#include <string>

#include "rc/model.h"

namespace rc {

std::string EmitCpp(const Script& script);

}  // namespace rc
