// DOS paths: taken apart against the current drive and directories, put
// together, resolved to host paths through the kept listings and back, and
// name patterns matched as DOS matched them. See dos.h.
#include "dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "dos/names.h"
#include "text/sjis.h"

namespace plat::dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The next component of `rest` from `i` on, between separators that are
// real ones (a trail byte 0x5C is none); empty at the end.
std::string_view NextPart(std::string_view rest, std::size_t& i) {
  while (i < rest.size() && IsSeparator(rest[i])) ++i;
  // A byte below 0x81 is never a lead byte: most are stepped over at once.
  const std::size_t start = i;
  while (i < rest.size() && !IsSeparator(rest[i]))
    i += static_cast<unsigned char>(rest[i]) < 0x81 ? 1 : sjis::CharLength(rest, i);
  return rest.substr(start, i - start);
}

// The drive of a path that begins with one ("C:"), else -1.
int DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return -1;
  return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
}

}  // namespace

std::string Normalise(const std::string& p) {
  std::vector<std::string> parts;
  std::stringstream ss(p);
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const auto& x : parts) out += "/" + x;
  return out.empty() ? "/" : out;
}

void AppendName(std::string& dir, std::string_view name) {
  if (dir != "/") dir += '/';
  dir.append(name);
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path.append(dir);
  AppendName(path, name);
  return path;
}

bool Dos::Parse(std::string_view path, DosPath& out) const {
  if (path.empty() || path.size() > 255) return false;
  out = DosPath{};
  std::string_view rest = path;
  out.drive = DriveOf(path);
  if (out.drive >= 0) rest.remove_prefix(2);
  else out.drive = current_;
  if (!drive(out.drive)) return false;
  // The components read straight into the result.
  std::vector<std::string>& parts = out.parts;
  if (rest.empty() || !IsSeparator(rest[0])) parts = cwd_[static_cast<std::size_t>(out.drive)];
  else parts.reserve(16);
  for (std::size_t i = 0;;) {
    const std::string_view part = NextPart(rest, i);
    if (part.empty()) break;
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the root
      continue;
    }
    UpperDos(parts.emplace_back(part));
  }
  return true;
}

bool Dos::StepTo(std::string_view path) {
  // An absolute path on a drive whose current directory's host path is known.
  const int d = DriveOf(path);
  if (path.size() > 255 || d < 0 || !drive(d)) return false;
  const std::string_view rest = path.substr(2);
  std::vector<std::string>& now = cwd_[static_cast<std::size_t>(d)];
  std::string& now_host = cwd_host_[static_cast<std::size_t>(d)];
  if (rest.empty() || !IsSeparator(rest[0]) || now_host.empty()) return false;
  // The components that are the current directory's own, byte for byte,
  // then those that are not (from `below` on). "." and ".." are Parse's.
  std::size_t common = 0, parts = 0, below = rest.size();
  for (std::size_t i = 0;;) {
    const std::size_t at = i;
    const std::string_view part = NextPart(rest, i);
    if (part.empty()) break;
    if (part == "." || part == "..") return false;
    if (below == rest.size() && common < now.size() && part == now[common]) ++common;
    else if (below == rest.size()) below = at;
    ++parts;
  }
  if (parts == 0 || (common == now.size() && parts == common)) return false;  // the root, or no step
  // Up to the directory both lie in, then down through the kept listings.
  std::string& host = step_host_;
  host.assign(now_host);
  for (std::size_t up = now.size(); up > common; --up) {
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    host.resize(slash);
  }
  std::string name;
  std::uint32_t booked_since = 0;  // of the last folder entered, if any
  for (std::size_t i = below;;) {
    const std::string_view part = NextPart(rest, i);
    if (part.empty()) break;
    name.assign(part);
    UpperDos(name);
    const Listing* l = List(host, false);
    const Entry* e = l ? l->Find(name) : nullptr;
    if (!e || !(e->attrib & _A_SUBDIR)) return false;
    AppendName(host, l->host(*e));
    booked_since = e->booked ? l->booked_since() : 0;
  }
  now.resize(common);
  for (std::size_t i = below;;) {
    const std::string_view part = NextPart(rest, i);
    if (part.empty()) break;
    UpperDos(now.emplace_back(part));
  }
  now_host.swap(host);  // (the old one's storage is the next step's)
  cwd_booked_since_[static_cast<std::size_t>(d)] = booked_since;
  return true;
}

std::string Dos::Format(const DosPath& path) {
  std::string s(1, static_cast<char>('A' + path.drive));
  s += ":";
  if (path.parts.empty()) return s + "\\";
  for (const auto& p : path.parts) s += "\\" + p;
  return s;
}

// One entry of a directory open as `fd`, with its attributes; false for "."
// and ".." and for an entry gone meanwhile.
unsigned Dos::ToHost(const DosPath& path, std::string& host, const Entry** last) {
  const Drive* d = drive(path.drive);
  if (!d) return ERROR_PATH_NOT_FOUND;
  host = d->root;
  if (last) *last = nullptr;
  for (std::size_t i = 0; i < path.parts.size(); ++i) {
    const bool final = i + 1 == path.parts.size();
    const Listing* l = List(host, false);
    const Entry* e = l ? l->Find(path.parts[i]) : nullptr;
    if (!e && l && (l = List(host, true))) e = l->Find(path.parts[i]);  // made since it was listed?
    if (!e) {
      if (!final || !List(host, false)) return ERROR_PATH_NOT_FOUND;
      const auto name = sjis::ToUtf8(path.parts[i]);
      if (!name) return ERROR_PATH_NOT_FOUND;
      host = Join(host, *name);
      return ERROR_FILE_NOT_FOUND;
    }
    if (!final && !(e->attrib & _A_SUBDIR)) return ERROR_PATH_NOT_FOUND;
    AppendName(host, l->host(*e));
    if (final && last) *last = e;
  }
  return 0;
}

std::optional<std::string> Dos::FromHost(const std::string& raw) {
  if (raw.empty() || raw[0] != '/') return std::nullopt;
  const std::string host = Normalise(raw);
  int best = -1;
  std::size_t best_len = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive* d = drive(i);
    if (!d) continue;
    const std::string& r = d->root;
    const bool inside =
        r == "/" || host == r || (host.size() > r.size() && host.compare(0, r.size(), r) == 0 && host[r.size()] == '/');
    if (inside && (best < 0 || r.size() > best_len)) {
      best = i;
      best_len = r.size();
    }
  }
  if (best < 0) return std::nullopt;
  DosPath p;
  p.drive = best;
  std::string dir = drive(best)->root;
  const std::string rest = host.substr(dir == "/" ? 0 : dir.size());
  std::stringstream ss(rest);
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part.empty()) continue;
    const Listing* l = List(dir, false);
    const Entry* found = nullptr;
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
      if (attempt == 1) l = List(dir, true);
      if (!l) return std::nullopt;
      for (const Entry& e : l->entries()) {
        if (l->host(e) == part) found = &e;
      }
    }
    if (!found) return std::nullopt;
    Named(dir, part, found->dos());  // a path from outside, now the program's
    p.parts.emplace_back(found->dos());
    dir = Join(dir, part);
  }
  return Format(p);
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  auto fill = [](std::string_view s, char out[11], bool pattern_side) {
    std::fill(out, out + 11, ' ');
    const auto dot = s.find('.');
    const std::string_view base = s.substr(0, dot), ext = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    auto put = [&](std::string_view part, char* dst, std::size_t width) {
      for (std::size_t i = 0; i < width && i < part.size(); ++i) {
        if (pattern_side && part[i] == '*') {
          std::fill(dst + i, dst + width, '?');
          return;
        }
        dst[i] = part[i] >= 'a' && part[i] <= 'z' ? static_cast<char>(part[i] - 0x20) : part[i];
      }
    };
    put(base, out, 8);
    put(ext, out + 8, 3);
  };
  char p[11], n[11];
  fill(pattern, p, true);
  fill(name, n, false);
  for (int i = 0; i < 11; ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

}  // namespace plat::dos
