// The RC statements the program's script uses: STRINGTABLE, MENU (POPUP,
// MENUITEM, SEPARATOR), ACCELERATORS, DIALOG (STYLE, CAPTION, FONT and the
// control statements LTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON, EDITTEXT,
// LISTBOX, COMBOBOX, GROUPBOX, CONTROL, ICON), ICON and CURSOR from XPM
// files. Style names are those of win16/styles.inc. Anything else stops the
// compile with its file, line and reason.
#pragma once

#include <string>

#include "rc/model.h"

namespace rc {

// Compiles the script at `path`; throws CompileError.
Script CompileScript(const std::string& path);

}  // namespace rc
