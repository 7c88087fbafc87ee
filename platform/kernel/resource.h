// Finding the module's resources by name or number: the compiled resource
// script (rc/rcdata.h) registered by the program. The Load* functions of the
// API (LoadString here, menus, dialogs, icons and cursors in their own
// files) are built on these look-ups.
#pragma once

#include "core/api.h"
#include "rc/rcdata.h"
#include "win16/types.h"

namespace plat {

// The registered script, or nullptr when the module has none.
TAMROD_API const rcdata::Script* ModuleScript();

// Each answers nullptr when the module has no such resource. Names compare
// without regard to ASCII case; MAKEINTRESOURCE(n) finds the one numbered n.
const rcdata::String* FindString(UINT id);
TAMROD_API const rcdata::Menu* FindMenu(LPCSTR name);
TAMROD_API const rcdata::AccelTable* FindAccelerators(LPCSTR name);
TAMROD_API const rcdata::Dialog* FindDialog(LPCSTR name);
TAMROD_API const rcdata::Image* FindIcon(LPCSTR name);
TAMROD_API const rcdata::Image* FindCursor(LPCSTR name);

}  // namespace plat
