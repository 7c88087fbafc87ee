// Finding the module's resources by name or number: the compiled resource
// script (rc/rcdata.h) registered by the program. The Load* functions of the
// API (LoadString here, menus, dialogs, icons and cursors in their own
// files) are built on these look-ups.
#pragma once

#include "rc/rcdata.h"
#include "win16/types.h"

namespace plat {

// The registered script, or nullptr when the module has none.
const rcdata::Script* ModuleScript();

// Each answers nullptr when the module has no such resource. Names compare
// without regard to ASCII case; MAKEINTRESOURCE(n) finds the one numbered n.
const rcdata::String* FindString(UINT id);
const rcdata::Menu* FindMenu(LPCSTR name);
const rcdata::AccelTable* FindAccelerators(LPCSTR name);
const rcdata::Dialog* FindDialog(LPCSTR name);
const rcdata::Image* FindIcon(LPCSTR name);
const rcdata::Image* FindCursor(LPCSTR name);

}  // namespace plat
