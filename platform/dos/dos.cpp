// The DOS layer's state: the drive map, DOS paths, host directories read
// into the 8.3 view (with their attributes), and the way back from host
// paths; the drive and directory API. See dos.h.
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

#include "core/platform.h"
#include "dos/names.h"
#include "text/sjis.h"

namespace plat::dos {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Components of a DOS path text, split at separators that are real ones.
std::vector<std::string> SplitParts(std::string_view s) {
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sjis::CharLength(s, i);
    if (n == 1 && IsSeparator(s[i])) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(s.substr(i, n));
    }
    i += n;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}


// DOS date and time of a file time, local. The day's conversion is kept:
// the files of one directory are mostly of a few days.
void DosTime(const struct timespec& t, WORD& date, WORD& time) {
  thread_local time_t day_start = 1, day_end = 0;
  thread_local WORD day_date = 0;
  const time_t s = t.tv_sec;
  if (s < day_start || s >= day_end) {
    struct tm tm {};
    localtime_r(&s, &tm);
    const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    day_date = static_cast<WORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    day_start = s - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
    day_end = day_start + 86400;  // a change of summer time inside the day is off by an hour: DOS times are coarse
  }
  const long in_day = static_cast<long>(s - day_start);
  date = day_date;
  time = static_cast<WORD>(((in_day / 3600) << 11) | (((in_day / 60) % 60) << 5) | ((in_day % 60) / 2));
}

std::string Normalise(std::string p) {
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

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

bool Writable(const struct stat& st) {
  static const uid_t euid = geteuid();
  static const std::vector<gid_t> groups = [] {
    std::vector<gid_t> g(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    if (!g.empty()) g.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(g.size()), g.data()), 0)));
    g.push_back(getegid());
    return g;
  }();
  // Root may write anything; a file without any write permission is still read-only to it.
  if (euid == 0) return st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
  if (st.st_uid == euid) return st.st_mode & S_IWUSR;
  if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) return st.st_mode & S_IWGRP;
  return st.st_mode & S_IWOTH;
}

Dos& TheDos() { return Platform::Get().dos(); }

void Dos::ReadMounts() {
  static const std::set<std::string> pseudo_types = {
      "proc",   "sysfs",   "devtmpfs", "devpts",    "cgroup",      "cgroup2", "debugfs",  "tracefs", "securityfs",
      "pstore", "bpf",     "configfs", "fusectl",   "mqueue",      "hugetlbfs", "binfmt_misc", "autofs", "efivarfs"};
  static const std::set<std::string> remote_types = {"nfs",       "nfs4",       "cifs",        "smb3",      "smbfs",
                                                     "afs",       "ceph",       "9p",          "glusterfs", "davfs",
                                                     "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gvfsd-fuse",
                                                     "fuse.davfs2"};
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, parent, devno;
    f >> id >> parent >> devno;
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string type;
    rest >> type;
    unsigned major = 0, minor = 0;
    if (std::sscanf(devno.c_str(), "%u:%u", &major, &minor) != 2) continue;
    const unsigned long dev = makedev(major, minor);
    if (pseudo_types.count(type)) pseudo_devices_.insert(dev);
    if (remote_types.count(type)) remote_devices_.insert(dev);
  }
}

namespace {

// A drive's root as the drive map names it, links and all; one that is too
// long for the kernel in one piece is opened a component at a time.
int OpenRoot(const std::string& root) {
  if (root.size() < PATH_MAX) return open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t at = 1; fd >= 0 && at < root.size();) {
    const std::size_t end = std::min(root.find('/', at), root.size());
    const int next = openat(fd, root.substr(at, end - at).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    at = end + 1;
  }
  return fd;
}

// Whether host path `dir` is `base` or lies below it.
bool Inside(const std::string& dir, const std::string& base) {
  if (base == "/") return !dir.empty() && dir[0] == '/';
  return dir.compare(0, base.size(), base) == 0 && (dir.size() == base.size() || dir[base.size()] == '/');
}

}  // namespace

void DirectoryChain::Keep(std::size_t n) {
  while (links_.size() > n) {
    close(links_.back().fd);
    links_.pop_back();
  }
}

int DirectoryChain::Open(const std::string& dir, const std::vector<std::string>& roots) {
  // What stays: the directories above `dir` on its way down (itself is
  // opened anew, to be read from its start).
  std::size_t keep = 0;
  while (keep < links_.size() && links_[keep].path != dir && Inside(dir, links_[keep].path)) ++keep;
  Keep(keep);
  if (links_.empty()) {
    // The drive's root as the drive map names it (it may lie behind links).
    const std::string* root = nullptr;
    for (const std::string& r : roots) {
      if (Inside(dir, r) && (!root || r.size() > root->size())) root = &r;
    }
    if (!root) return -1;
    const int fd = OpenRoot(*root);
    if (fd < 0) return -1;
    links_.push_back({*root, fd});
  }
  for (std::size_t at = links_.back().path.size(); at < dir.size();) {
    if (dir[at] == '/') ++at;
    const std::size_t end = std::min(dir.find('/', at), dir.size());
    if (end == at) break;  // a final slash
    const std::string name = dir.substr(at, end - at);
    const int fd = openat(links_.back().fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    links_.push_back({dir.substr(0, end), fd});
    at = end;
  }
  return links_.back().fd;
}

std::vector<std::string> Dos::Roots() const {
  std::lock_guard lock(roots_mutex_);
  return roots_;
}

Dos::~Dos() = default;

Dos::Dos() {
  ReadMounts();
  // A walk enters only plain directories (attributes exactly 0x10), in listing order.
  prefetch_ = std::make_unique<Prefetcher>(
      [this](const std::string& host) -> std::unique_ptr<Listing> {
        thread_local DirectoryChain chain;
        const int fd = chain.Open(host, Roots());
        return fd < 0 ? nullptr : ReadListing(fd);
      },
      [](const std::string& host, const Listing& listing) {
        std::vector<std::string> dirs;
        for (const Entry& e : listing.entries) {
          if (e.attrib == _A_SUBDIR) dirs.push_back(Join(host, e.host));
        }
        return dirs;
      });
  const char* map = std::getenv("TAMROD_DRIVES");
  if (!map || !*map) {
    if (const char* home = std::getenv("HOME"); home && *home) drives_[2] = Drive{Normalise(home)};
    drives_[25] = Drive{"/"};
  } else {
    std::string error;
    for (const DriveMapEntry& e : ParseDriveMap(map, error).value_or(std::vector<DriveMapEntry>{})) {
      Drive d;
      d.root = Normalise(e.root);
      struct stat st {};
      const int fd = OpenRoot(d.root);
      const bool there = fd >= 0 && fstat(fd, &st) == 0 && faccessat(fd, ".", R_OK | X_OK, 0) == 0;
      if (fd >= 0) close(fd);
      if (!there) {
        // Listed, but no search can go there: the search dialog leaves it out.
        std::fprintf(stderr, "tamrod: drive %c: folder %s cannot be read; the drive is not available\n", 'A' + e.drive,
                     d.root.c_str());
        d.type = DRIVE_NO_ROOT_DIR;
      } else {
        d.type = e.type ? *e.type : remote_devices_.count(st.st_dev) ? DRIVE_REMOTE : DRIVE_FIXED;
      }
      drives_[static_cast<std::size_t>(e.drive)] = d;
    }
  }
  // The start: the drive holding the process's directory, with that directory.
  char here[4096];
  if (getcwd(here, sizeof here)) {
    if (auto dos = FromHost(here)) {
      DosPath p;
      if (Parse(*dos, p)) {
        current_ = p.drive;
        cwd_[static_cast<std::size_t>(p.drive)] = p.parts;
        return;
      }
    }
  }
  current_ = drives_[2] ? 2 : 0;
  for (int d = 0; d < 26 && !drives_[static_cast<std::size_t>(current_)]; ++d) current_ = d;
  UpdateRoots();
}

void Dos::UpdateRoots() {
  std::lock_guard lock(roots_mutex_);
  roots_.clear();
  for (const auto& d : drives_) {
    if (d) roots_.push_back(d->root);
  }
}

int Dos::AddOwnDrive(const std::string& root) {
  for (int d = 25; d >= 0; --d) {
    if (drives_[static_cast<std::size_t>(d)]) continue;
    Drive own;
    own.root = Normalise(root);
    own.own = true;
    drives_[static_cast<std::size_t>(d)] = own;
    UpdateRoots();
    return d;
  }
  return -1;
}

std::optional<std::vector<DriveMapEntry>> ParseDriveMap(std::string_view map, std::string& error) {
  std::vector<DriveMapEntry> entries;
  bool seen[26] = {};
  while (!map.empty()) {
    const std::size_t end = map.find(';');
    const std::string entry(map.substr(0, end));
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    if (entry.empty()) continue;
    auto wrong = [&](const char* what) {
      error = "TAMROD_DRIVES entry \"" + entry + "\": " + what;
      return std::nullopt;
    };
    if (entry.size() < 3 || !std::isalpha(static_cast<unsigned char>(entry[0])) || entry[1] != '=') {
      return wrong("not LETTER=/path[:removable|fixed|remote]");
    }
    DriveMapEntry e;
    e.drive = std::toupper(static_cast<unsigned char>(entry[0])) - 'A';
    e.root = entry.substr(2);
    // A last ":word" without a slash names the type; a colon inside the path is the path's.
    if (const auto colon = e.root.rfind(':'); colon != std::string::npos && e.root.find('/', colon) == std::string::npos) {
      const std::string t = e.root.substr(colon + 1);
      if (t == "removable") e.type = DRIVE_REMOVABLE;
      else if (t == "fixed") e.type = DRIVE_FIXED;
      else if (t == "remote") e.type = DRIVE_REMOTE;
      else return wrong("the type is not removable, fixed or remote");
      e.root.resize(colon);
    }
    if (e.root.empty() || e.root[0] != '/') return wrong("the folder is not an absolute path");
    if (seen[e.drive]) return wrong("the drive letter is given twice");
    seen[e.drive] = true;
    entries.push_back(std::move(e));
  }
  return entries;
}

bool Dos::Parse(std::string_view path, DosPath& out) const {
  if (path.empty() || path.size() > 255) return false;
  out = DosPath{};
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    out.drive = std::toupper(static_cast<unsigned char>(rest[0])) - 'A';
    rest.remove_prefix(2);
  } else {
    out.drive = current_;
  }
  if (!drive(out.drive)) return false;
  std::vector<std::string> parts;
  if (rest.empty() || !IsSeparator(rest[0])) parts = cwd_[static_cast<std::size_t>(out.drive)];
  for (std::string& p : SplitParts(rest)) {
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the root
      continue;
    }
    for (std::size_t i = 0; i < p.size();) {
      const std::size_t n = sjis::CharLength(p, i);
      if (n == 1 && p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 0x20);
      i += n;
    }
    parts.push_back(std::move(p));
  }
  out.parts = std::move(parts);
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
bool Dos::ReadEntry(int fd, const char* name, Entry& entry) const {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  struct stat st {};
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  entry.host = name;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (fstatat(fd, name, &target, 0) != 0) {
      entry.attrib = _A_SYSTEM;  // a dangling or looping link
    } else if (S_ISDIR(target.st_mode)) {
      entry.attrib = _A_SUBDIR | _A_SYSTEM;  // listed, never walked into: no loops
    } else {
      st = target;
      entry.attrib = S_ISREG(st.st_mode) ? _A_ARCH : _A_SYSTEM;
      entry.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
      if (!Writable(st)) entry.attrib |= _A_RDONLY;
    }
  } else if (S_ISDIR(st.st_mode)) {
    entry.attrib = _A_SUBDIR | (pseudo_devices_.count(st.st_dev) ? _A_SYSTEM : 0);
  } else if (S_ISREG(st.st_mode)) {
    entry.attrib = _A_ARCH | (Writable(st) ? 0 : _A_RDONLY);
    entry.size = static_cast<std::uint64_t>(st.st_size);
  } else {
    entry.attrib = _A_SYSTEM;  // devices, pipes, sockets
  }
  if (name[0] == '.') entry.attrib |= _A_HIDDEN;
  DosTime(st.st_mtim, entry.date, entry.time);
  return true;
}

std::unique_ptr<Listing> Dos::ReadListing(int fd) const {
  auto listing = std::make_unique<Listing>();
  listing->entries.reserve(64);
  alignas(8) char buffer[32768];
  for (ssize_t got; (got = getdents64(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      Entry entry;
      if (ReadEntry(fd, e->d_name, entry)) listing->entries.push_back(std::move(entry));
    }
  }
  std::vector<std::string_view> hosts;
  hosts.reserve(listing->entries.size());
  for (const Entry& e : listing->entries) hosts.push_back(e.host);
  std::vector<std::string> names = AssignNames(hosts);
  for (std::size_t i = 0; i < names.size(); ++i) listing->entries[i].dos = std::move(names[i]);
  // Sorted by DOS name: the order of every listing.
  std::vector<std::uint32_t> order(listing->entries.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return listing->entries[a].dos < listing->entries[b].dos; });
  std::vector<Entry> sorted;
  sorted.reserve(order.size());
  for (std::uint32_t i : order) sorted.push_back(std::move(listing->entries[i]));
  listing->entries = std::move(sorted);
  listing->Index();
  return listing;
}

const Listing* Dos::List(const std::string& dir, bool fresh, bool read_ahead) {
  if (!fresh) {
    if (auto it = cache_.find(dir); it != cache_.end()) return it->second.get();
  }
  std::unique_ptr<Listing> listing = read_ahead ? prefetch_->Take(dir) : nullptr;
  if (!listing) {
    // Read here, with getdents64 on a descriptor that stays open for the
    // next listing: a walk's next directory is mostly a child.
    const int fd = chain_.Open(dir, Roots());
    if (fd < 0) {
      cache_.erase(dir);
      return nullptr;
    }
    listing = ReadListing(fd);
    if (read_ahead) prefetch_->ReadBy(dir, *listing);
  }
  auto& slot = cache_[dir];
  slot = std::move(listing);
  return slot.get();
}

void Dos::FilesChanged() { prefetch_->Forget(); }

unsigned Dos::ToHost(const DosPath& path, std::string& host, const Entry** last) {
  const Drive* d = drive(path.drive);
  if (!d) return ERROR_PATH_NOT_FOUND;
  host = d->root;
  if (last) *last = nullptr;
  for (std::size_t i = 0; i < path.parts.size(); ++i) {
    const bool final = i + 1 == path.parts.size();
    const Listing* l = List(host, false);
    auto find = [&](const Listing* in) -> const Entry* { return in ? in->Find(path.parts[i]) : nullptr; };
    const Entry* e = find(l);
    if (!e && l) e = find(List(host, true));  // made since it was listed?
    if (!e) {
      if (!final || !List(host, false)) return ERROR_PATH_NOT_FOUND;
      const auto name = sjis::ToUtf8(path.parts[i]);
      if (!name) return ERROR_PATH_NOT_FOUND;
      host = Join(host, *name);
      return ERROR_FILE_NOT_FOUND;
    }
    if (!final && !(e->attrib & _A_SUBDIR)) return ERROR_PATH_NOT_FOUND;
    if (host != "/") host += '/';
    host += e->host;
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
    const bool inside = r == "/" || host == r || (host.size() > r.size() && host.compare(0, r.size(), r) == 0 && host[r.size()] == '/');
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
      for (const Entry& e : l->entries) {
        if (e.host == part) found = &e;
      }
    }
    if (!found) return std::nullopt;
    p.parts.push_back(found->dos);
    dir = Join(dir, part);
  }
  return Format(p);
}

namespace {
std::uint32_t NameHash(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}
}  // namespace

void Listing::Index() {
  std::size_t size = 8;
  while (size < entries.size() * 2) size *= 2;
  slots.assign(size, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t at = NameHash(entries[i].dos) & (size - 1);
    while (slots[at]) at = (at + 1) & (size - 1);
    slots[at] = static_cast<std::uint32_t>(i + 1);
  }
}

const Entry* Listing::Find(std::string_view dos) const {
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = NameHash(dos) & mask; slots[at]; at = (at + 1) & mask) {
    const Entry& e = entries[slots[at] - 1];
    if (e.dos == dos) return &e;
  }
  return nullptr;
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

using plat::dos::TheDos;

void _dos_getdrive(unsigned* drive) {
  if (drive) *drive = static_cast<unsigned>(TheDos().current_drive() + 1);
}

void _dos_setdrive(unsigned drive, unsigned* drives) {
  if (drive >= 1 && drive <= 26 && TheDos().drive(static_cast<int>(drive) - 1)) {
    TheDos().set_current_drive(static_cast<int>(drive) - 1);
  }
  if (drives) *drives = 26;
}

LPSTR _getdcwd(int drive, LPSTR buffer, int size) {
  plat::dos::Dos& dos = TheDos();
  const int d = drive == 0 ? dos.current_drive() : drive - 1;
  if (!buffer || size <= 0 || !dos.drive(d)) return nullptr;
  plat::dos::DosPath p{d, dos.cwd(d)};
  std::string host;
  if (dos.ToHost(p, host) != 0 || !dos.List(host, false)) return nullptr;  // a drive that is not ready
  const std::string text = plat::dos::Dos::Format(p);
  if (static_cast<int>(text.size()) >= size) return nullptr;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

LPSTR _getcwd(LPSTR buffer, int size) { return _getdcwd(0, buffer, size); }

int _chdir(LPCSTR path) {
  plat::dos::Dos& dos = TheDos();
  plat::dos::DosPath p;
  if (!path || !dos.Parse(path, p)) return -1;
  // A walk moves between neighbours: into a child of the current directory,
  // back to its parent, on to a sibling of it or of a parent. The host path
  // is had from the current one's: up to the directory both lie in, then
  // down through the kept listings, without resolving the whole path again.
  const std::vector<std::string>& now = dos.cwd(p.drive);
  const std::string& now_host = dos.cwd_host(p.drive);
  if (!now_host.empty() && !p.parts.empty()) {
    std::size_t common = 0;
    while (common < now.size() && common < p.parts.size() && now[common] == p.parts[common]) ++common;
    std::string host = now_host;
    bool found = true;
    for (std::size_t up = now.size(); up > common && found; --up) {
      const std::size_t slash = host.rfind('/');
      found = slash != std::string::npos && slash > 0;
      if (found) host.resize(slash);
    }
    for (std::size_t i = common; i < p.parts.size() && found; ++i) {
      const plat::dos::Listing* l = dos.List(host, false);
      const plat::dos::Entry* e = l ? l->Find(p.parts[i]) : nullptr;
      found = e && (e->attrib & _A_SUBDIR);
      if (found) host = plat::dos::Join(host, e->host);
    }
    if (found && (common < now.size() || common < p.parts.size())) {
      dos.set_cwd(p.drive, p.parts, host);
      return 0;
    }
  }
  std::string host;
  const plat::dos::Entry* e = nullptr;
  if (dos.ToHost(p, host, &e) != 0) return -1;
  if (e && !(e->attrib & _A_SUBDIR)) return -1;
  if (!e && !dos.List(host, false)) return -1;  // a root that is not there
  dos.set_cwd(p.drive, p.parts, host);
  return 0;
}

UINT GetDriveType(int drive) {
  const plat::dos::Drive* d = TheDos().drive(drive);
  return d && !d->own ? d->type : 0;
}

UINT SetErrorMode(UINT mode) {
  const UINT old = TheDos().error_mode;
  TheDos().error_mode = mode;
  return old;
}
