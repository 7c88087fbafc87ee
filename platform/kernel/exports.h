// The module's exported procedures by name, as its module-definition file
// lists them. The build generates the table from the .def file (see
// cmake/ModuleExports.cmake); the platform uses it to record a window class
// by its procedure's name, so that another instance of the same executable
// can create windows of a class it never registered.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/api.h"
#include "win16/types.h"

namespace plat {

struct ExportEntry {
  const char* name;
  FARPROC proc;
};

// Called once, before main, by the generated table.
TAMROD_API bool SetModuleExports(const ExportEntry* entries, std::size_t count);

// nullptr when the module exports no procedure of that name / at that address.
TAMROD_API FARPROC ExportByName(std::string_view name);
TAMROD_API const char* ExportName(FARPROC proc);

}  // namespace plat
