// A window class as a record of text for the instance registry: its fields,
// its window procedure by export name, its icon and cursor by how they were
// loaded, its background by colour. Another instance of the executable turns
// the record back into a class of its own.
#pragma once

#include <memory>
#include <string>

#include "core/api.h"
#include "user/user.h"

namespace plat {

// Empty when the class cannot be shared (its procedure is not exported).
TAMROD_API std::string ClassRecord(const WindowClass& cls);
// nullptr when the record is damaged or names a procedure this module lacks.
TAMROD_API std::shared_ptr<WindowClass> ClassFromRecord(const std::string& record, HINSTANCE instance);

}  // namespace plat
