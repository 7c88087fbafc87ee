// libFuzzer target for the DOS names of host names (UTF-8, Shift-JIS or
// neither): every directory's names are valid 8.3 names, all different, so
// that each leads back to its own host name; the same listing names the
// same way again; and a name that is a valid 8.3 name alone keeps it.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/names.h"
#include "text/sjis.h"

namespace {

// A valid 8.3 name in Shift-JIS: 1 to 8 bytes, optionally a dot and 1 to 3
// more, each a double-byte character or a byte DOS allows.
bool Valid83(const std::string& name) {
  std::size_t base = 0, ext = 0;
  bool dot = false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = plat::sjis::CharLength(name, i);
    const auto c = static_cast<unsigned char>(name[i]);
    if (n == 1 && c == '.') {
      if (dot) return false;
      dot = true;
    } else if (n == 1 && (c <= 0x20 || c == 0x7F || (c >= 'a' && c <= 'z') ||
                          std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos ||
                          (c >= 0x80 && (c < 0xA1 || c > 0xDF)))) {
      return false;
    } else {
      (dot ? ext : base) += n;
    }
    i += n;
  }
  return base >= 1 && base <= 8 && ext <= 3 && (!dot || ext >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as a directory's host names: split at NUL and '/', which no host name holds.
  std::set<std::string> unique;
  std::string name;
  for (std::size_t i = 0; i <= size && unique.size() < 64; ++i) {
    if (i == size || data[i] == 0 || data[i] == '/') {
      if (!name.empty() && name != "." && name != "..") unique.insert(name);
      name.clear();
    } else {
      name += static_cast<char>(data[i]);
    }
  }
  const std::vector<std::string> hosts(unique.begin(), unique.end());
  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  const std::vector<std::string> names = plat::dos::AssignNames(views);
  if (names.size() != hosts.size()) __builtin_trap();
  std::set<std::string> seen;
  for (const std::string& n : names) {
    if (!Valid83(n) || !seen.insert(n).second) __builtin_trap();
  }
  if (plat::dos::AssignNames(views) != names) __builtin_trap();
  for (const std::string& h : hosts) {
    const auto alone = plat::dos::AssignNames({h});
    const auto valid = plat::dos::ValidShortName(h);
    if (valid && alone[0] != *valid) __builtin_trap();
  }
  return 0;
}
