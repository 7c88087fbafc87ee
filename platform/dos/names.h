// The 8.3 view of host names. A host name that is a valid 8.3 name in
// Shift-JIS appears as itself in upper case; every other name gets a stable
// alias: up to 4 bytes of its base, '~', 3 characters of a hash of the
// whole host name and up to 3 of its last extension (My Report.final.pdf is
// MYRE~K3Q.PDF). Inside one directory, an exact upper-case name keeps its
// name and the others give way, re-hashing with a salt, in host-name order;
// a group of aliases of one base and extension too large for three hash
// characters gets more, the base giving up a byte for each.
// A host name's bytes are read as UTF-8 when they are UTF-8, else as
// Shift-JIS when they are that (shown in their own bytes), else only their
// ASCII bytes go into the alias; the extension after the last dot is kept
// in every case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"

namespace plat::dos {

// The DOS form of a host name when it is a valid 8.3 name (upper-cased), else nothing.
std::optional<std::string> ValidShortName(std::string_view host_utf8);
// The alias of a host name with a salt.
std::string AliasOf(std::string_view host_utf8, unsigned salt);
// A DOS name the program was given before for a file of a directory
// (namebook.h): the file's place among the host names, or kGoneFile.
struct KeptName {
  std::size_t host;
  std::string_view dos;
};
inline constexpr std::size_t kGoneFile = ~std::size_t{0};
// The DOS names of one directory's host names, in the same order. `kept`:
// the names the program was given before for files of this directory;
// each still there keeps its name unless an exact name (one that is its
// own 8.3 name) claims it, and the name of one that is gone goes to
// nobody. Then the others, as without.
TAMROD_API std::vector<std::string> AssignNames(const std::vector<std::string_view>& host_names,
                                                const std::vector<KeptName>* kept = nullptr);
// ASCII letters upper-cased in place, double-byte characters left as they are.
void UpperDos(std::string& sjis);

}  // namespace plat::dos
