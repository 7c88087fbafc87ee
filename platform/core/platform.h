// The one Platform context of the process: it owns every service of the
// layer (handles, memory, GDI, USER, the display). Everything else in
// platform/ reaches its state through Platform::Get(); there are no other
// globals.
#pragma once

#include <atomic>
#include <memory>

#include "core/handles.h"
#include "display/display.h"
#include "dos/dos.h"
#include "gdi/gdi.h"
#include "kernel/instances.h"
#include "kernel/memory.h"
#include "rc/rcdata.h"
#include "user/user.h"

namespace plat {

class Platform {
 public:
  static Platform& Get();

  HandleTable& handles() { return handles_; }
  Memory& memory() { return memory_; }
  Gdi& gdi() { return gdi_; }
  User& user() { return user_; }
  Instances& instances() { return instances_; }
  // The DOS file layer, made from the environment (TAMROD_DRIVES) on first use.
  dos::Dos& dos() {
    if (!dos_) dos_ = std::make_unique<dos::Dos>();
    return *dos_;
  }
  void ResetDosForTesting() { dos_.reset(); }

  // The display, opened on first use; the process ends with status 1 when
  // there is none to open.
  Display& display();
  bool has_display() const { return display_ != nullptr; }
  void set_display(std::unique_ptr<Display> display) { display_ = std::move(display); }

  // The module's compiled resource script (see kernel/resource.h).
  const rcdata::Script* module_script() const { return module_script_; }
  void set_module_script(const rcdata::Script* script) { module_script_ = script; }

  std::atomic<bool> inspect_requested{false};  // set by the inspection signal

 private:
  Platform() : memory_(handles_), gdi_(handles_), user_(handles_) {}
  HandleTable handles_;
  Memory memory_;
  Gdi gdi_;
  User user_;
  Instances instances_;  // left before the rest goes
  std::unique_ptr<Display> display_;
  std::unique_ptr<dos::Dos> dos_;
  const rcdata::Script* module_script_ = nullptr;
};

}  // namespace plat
