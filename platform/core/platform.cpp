// The process's Platform context: see platform.h.
#include "core/platform.h"

#include <cstdlib>

#include "user/inspect.h"
#include "user/user.h"

namespace plat {

Platform& Platform::Get() {
  static Platform platform;
  // From the first use on, so that a request sent while the program starts
  // is answered at its first wait rather than ending the process.
  [[maybe_unused]] static const bool inspectable = (InstallInspectionSignal(), true);
  return platform;
}

Display& Platform::display() {
  if (!display_) {
    display_ = OpenDisplay();
    if (!display_) std::exit(1);
    gdi_.fonts().Preflight();
    // Windows made before the display opened are shown on it now.
    // Bottom first: an owner is known before the windows it owns.
    for (auto it = user_.top_levels.rbegin(); it != user_.top_levels.rend(); ++it) NotifyDisplay(user_.Find(*it));
    if (user_.active) display_->ActiveChanged(user_.active);
  }
  return *display_;
}

}  // namespace plat
