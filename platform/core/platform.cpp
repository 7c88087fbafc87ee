// The process's Platform context: see platform.h.
#include "core/platform.h"

namespace plat {

Platform& Platform::Get() {
  static Platform platform;
  return platform;
}

}  // namespace plat
