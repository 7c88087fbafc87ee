# tamrod_module_exports(TARGET DEF_FILE HEADER)
# Adds to TARGET a source generated from the EXPORTS section of DEF_FILE: a
# table of the exported procedures by name (kernel/exports.h). HEADER is the
# program's header that declares those procedures.
function(tamrod_module_exports target def header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(STRINGS ${def} lines)
  set(in_exports FALSE)
  set(entries "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*;" OR line MATCHES "^[ \t]*$")
      continue()
    elseif(line MATCHES "^EXPORTS")
      set(in_exports TRUE)
    elseif(line MATCHES "^[^ \t]")
      set(in_exports FALSE)  # the next section
    elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      string(APPEND entries "    {\"${CMAKE_MATCH_1}\", reinterpret_cast<FARPROC>(&${CMAKE_MATCH_1})},\n")
    endif()
  endforeach()
  if(entries STREQUAL "")
    message(FATAL_ERROR "${def}: no EXPORTS")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated from ${def}: the module's exported procedures.
#include <iterator>

#include \"${header}\"
#include \"kernel/exports.h\"

namespace {
const plat::ExportEntry kExports[] = {
${entries}};
[[maybe_unused]] const bool kRegistered = plat::SetModuleExports(kExports, std::size(kExports));
}  // namespace
" @ONLY)
  target_sources(${target} PRIVATE ${out})
  # The table is the platform's glue: it alone sees the platform's insides.
  set_source_files_properties(${out} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/platform)
endfunction()
