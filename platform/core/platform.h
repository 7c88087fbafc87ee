// The one Platform context of the process: it owns every service of the
// layer (the handle table first). Everything else in platform/ reaches its
// state through Platform::Get(); there are no other globals.
#pragma once

#include "core/handles.h"
#include "kernel/memory.h"
#include "rc/rcdata.h"

namespace plat {

class Platform {
 public:
  static Platform& Get();

  HandleTable& handles() { return handles_; }
  Memory& memory() { return memory_; }

  // The module's compiled resource script (see kernel/resource.h).
  const rcdata::Script* module_script() const { return module_script_; }
  void set_module_script(const rcdata::Script* script) { module_script_ = script; }

 private:
  Platform() : memory_(handles_) {}
  HandleTable handles_;
  Memory memory_;
  const rcdata::Script* module_script_ = nullptr;
};

}  // namespace plat
