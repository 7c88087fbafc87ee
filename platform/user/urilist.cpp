// text/uri-list reading and writing: see urilist.h.
#include "user/urilist.h"

#include "text/sjis.h"

namespace plat::urilist {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 0x20);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 0x20);
    if (x != y) return false;
  }
  return true;
}

// The host path of one URI, or nothing.
std::optional<std::string> FilePath(std::string_view uri, std::string_view local_host) {
  if (uri.size() < 5 || !EqualNoCase(uri.substr(0, 5), "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualNoCase(host, "localhost") && (local_host.empty() || !EqualNoCase(host, local_host))) {
      return std::nullopt;
    }
    // The slash stays, as the first character of the absolute path.
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  // A query or fragment has no place in a file's name.
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Unsigned, or UTF-8 bytes from 0x80 up could be negative and pass for control characters.
    const auto raw = static_cast<unsigned char>(rest[i]);
    if (raw < 0x20 || raw == 0x7F) return std::nullopt;  // a URI holds no control characters
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits must be there: "%4" at the end is refused, while "%41" gives 4 * 16 + 1 = 65,
    // "A".
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0' || c == '/') return std::nullopt;  // no name holds them
    path += c;
    // Skips the digits, so decoding happens once: "%2541" yields "%41", not "A".
    i += 2;
  }
  return path;
}

}  // namespace

std::optional<std::vector<std::string>> Read(std::string_view list, std::string_view local_host) {
  // This checks the list as sent; escapes are decoded later and may still yield bytes that are not
  // UTF-8.
  if (!sjis::IsUtf8(list)) return std::nullopt;
  std::vector<std::string> paths;
  while (!list.empty()) {
    std::size_t end = list.find('\n');
    // With no LF left, end is npos and the line is the whole remainder, so an unended last line
    // counts too.
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (auto path = FilePath(line, local_host)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::string Write(const std::vector<std::string>& host_paths) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const std::string& path : host_paths) {
    out += "file://";
    for (char ch : path) {
      // Unsigned, so that the shift below gives an index of 0 to 15: 0xE3 becomes "%E3".
      const auto c = static_cast<unsigned char>(ch);
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '.' || c == '_' || c == '~' || c == '/';
      if (plain) {
        out += ch;
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace plat::urilist
