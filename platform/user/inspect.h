// The inspection hook: with TAMROD_INSPECT=DIR set, SIGUSR1 makes the
// process write DIR/windows.json (every window and its state) and
// DIR/screen.png at its next wait for a message. Each file is written under
// a temporary name and renamed, so a reader never sees half of one. Controls
// add their own fields through RegisterInspector.
#pragma once

#include <functional>
#include <string>

#include "core/api.h"
#include "user/user.h"

namespace plat {

// Writes JSON values for one window's class-specific fields, as `"name": value`
// pairs each followed by a comma.
using Inspector = std::function<void(const Window& w, std::string& json)>;
void RegisterInspector(const std::string& class_name_upper, Inspector inspector);

TAMROD_API void InstallInspectionSignal();
void AnswerInspection();                          // at a wait: writes the files when the signal came
TAMROD_API std::string WindowsJson();             // what windows.json holds
std::string JsonString(const std::string& sjis);  // a quoted JSON string of a Shift-JIS text

}  // namespace plat
