// The DOS layer's state: the drive map and what the mount table says of the
// drives, the drives' roots for the directory chains, and the Dos object
// itself. Paths are in paths.cpp, listings in listing.cpp, the DOS calls in
// calls.cpp. See dos.h.
#include "dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "dos/names.h"
#include "text/sjis.h"

namespace plat::dos {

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

namespace {
std::unique_ptr<Dos>& TheDosSlot() {
  static std::unique_ptr<Dos> dos;
  return dos;
}
}  // namespace

Dos& TheDos() {
  std::unique_ptr<Dos>& dos = TheDosSlot();
  if (!dos) dos = std::make_unique<Dos>();
  return *dos;
}

void ResetDosForTesting() { TheDosSlot().reset(); }

void Dos::ReadMounts() {
  static const std::set<std::string> pseudo_types = {
      "proc",   "sysfs", "devtmpfs", "devpts",  "cgroup", "cgroup2",   "debugfs",     "tracefs", "securityfs",
      "pstore", "bpf",   "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "autofs",  "efivarfs"};
  static const std::set<std::string> remote_types = {
      "nfs",   "nfs4",       "cifs",        "smb3",      "smbfs",           "afs",        "ceph", "9p", "glusterfs",
      "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gvfsd-fuse", "fuse.davfs2"};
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
    if (pseudo_types.count(type)) {
      pseudo_devices_.insert(dev);
      // The mount point is the fifth field, with spaces and the like as \ooo.
      std::string root, point, decoded;
      f >> root >> point;
      for (std::size_t i = 0; i < point.size(); ++i) {
        if (point[i] == '\\' && i + 3 < point.size()) {
          decoded += static_cast<char>(std::strtol(point.substr(i + 1, 3).c_str(), nullptr, 8));
          i += 3;
        } else {
          decoded += point[i];
        }
      }
      if (!decoded.empty() && decoded[0] == '/') pseudo_mounts_.push_back(decoded);
    }
    if (remote_types.count(type)) remote_devices_.insert(dev);
  }
}

std::shared_ptr<const Dos::RootSet> Dos::Roots() const {
  std::lock_guard lock(roots_mutex_);
  return roots_;
}

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/tamrod";
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.local/share/tamrod" : std::string();
}

bool MakePrivateFolders(const std::string& dir) {
  for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The user's book of names given, in the data folder (made when first written).
std::string BookFolder() {
  const std::string dir = UserDataFolder();
  return dir.empty() ? std::string() : dir + "/book";
}

}  // namespace

Dos::~Dos() { KeepNames(); }

void Dos::Named(std::uint64_t dir_key, std::string_view host_name, std::string_view dos_name) {
  if (host_name == dos_name) return;  // an exact 8.3 name keeps naming itself
  book_.Note(dir_key, NameBook::NameKey(dir_key, host_name), dos_name);
}

void Dos::Shown(std::uint64_t dir_key, std::string_view host_name, std::string_view dos_name,
                std::uint32_t booked_since) {
  if (booked_since && NameBook::Recent(booked_since)) return;  // the book has it as it would note it
  Named(dir_key, host_name, dos_name);
}

void Dos::NamedPath(const std::string& host_dir) {
  // A walk's directory is the current one, whose DOS path is known; the
  // host path's components below the root stand beside its parts.
  const Drive* d = drive(current_);
  if (d && cwd_host(current_) == host_dir && Inside(host_dir, d->root)) {
    // A walk names one directory after another below the same parents:
    // those the last call named, with the same names, are not noted again.
    bool following = named_root_ == d->root;  // the components so far are those named last
    if (!following) {
      named_.clear();
      named_root_ = d->root;
      named_root_key_ = NameBook::DirKey(d->root);
    }
    std::uint64_t key = named_root_key_;
    std::size_t at = d->root == "/" ? 1 : d->root.size() + 1;
    std::size_t i = 0;
    for (const std::string& part : cwd(current_)) {
      if (at > host_dir.size()) break;
      const std::size_t end = std::min(host_dir.find('/', at), host_dir.size());
      const std::string_view host = std::string_view(host_dir).substr(at, end - at);
      following = following && i < named_.size() && named_[i].host == host && named_[i].dos == part;
      if (following) {
        key = named_[i].key;
      } else {
        named_.resize(i);
        // The directory's own name as its parent's listing gave it (_chdir).
        const bool own = i + 1 == cwd(current_).size();
        Shown(key, host, part, own ? cwd_booked_since_[static_cast<std::size_t>(current_)] : 0);
        key = NameBook::NameKey(key, host);
        named_.push_back({std::string(host), part, key});
      }
      at = end + 1;
      ++i;
    }
    return;
  }
  FromHost(host_dir);  // names each component as it goes
}

Dos::Dos() : book_(BookFolder()) {
  // A write past the process's file-size limit fails (EFBIG) as a full disk
  // does, and is reported as any failed write; the signal would end the
  // process with the user's list in it.
  std::signal(SIGXFSZ, SIG_IGN);
  ReadMounts();
  // A walk enters only plain directories (Entered), in listing order.
  prefetch_ = std::make_unique<Prefetcher>(
      [this](const std::string& host) -> std::unique_ptr<Listing> {
        thread_local DirectoryChain chain;
        const std::shared_ptr<const RootSet> set = Roots();
        const int fd = chain.Open(host, set->roots);
        return fd < 0 ? nullptr : ReadListing(*set, host, fd);
      },
      [](const std::string& host, const Listing& listing) {
        std::vector<std::string> dirs;
        dirs.reserve(
            static_cast<std::size_t>(std::count_if(listing.entries().begin(), listing.entries().end(), Entered)));
        for (const Entry& e : listing.entries()) {
          if (Entered(e)) dirs.push_back(Join(host, listing.host(e)));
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
        // Mapped, but nothing can go there: every drive list leaves it out.
        d.type = DRIVE_NO_ROOT_DIR;
      } else {
        d.type = e.type ? *e.type : remote_devices_.count(st.st_dev) ? DRIVE_REMOTE : DRIVE_FIXED;
      }
      drives_[static_cast<std::size_t>(e.drive)] = d;
    }
  }
  // The roots first: naming the start directory lists folders from them.
  UpdateRoots();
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
}

void Dos::SetStatusFor(std::string_view pattern) {
  // Asked at every directory of a walk, mostly with the pattern it has:
  // this thread alone replaces the set, and keeps its pattern on its own
  // side (the set's lies beside the count of its users, which every worker
  // changes at every directory it reads).
  if (status_for_ == pattern) return;
  status_for_ = pattern;
  auto set = std::make_shared<RootSet>(*roots_);
  set->status_for = pattern;
  std::lock_guard lock(roots_mutex_);
  roots_ = std::move(set);
}

void Dos::UpdateRoots() {
  auto roots = std::make_shared<RootSet>();
  roots->status_for = status_for_;
  for (const auto& d : drives_) {
    if (!d) continue;
    roots->roots.push_back(d->root);
    // The mounts as the drive reaches them: its root may lie behind links.
    char real[PATH_MAX];
    if (!realpath(d->root.c_str(), real)) continue;
    const std::string canonical = real;
    for (const std::string& m : pseudo_mounts_) {
      if (Inside(canonical, m)) {
        roots->pseudo.push_back(d->root);  // the whole drive is on one
      } else if (Inside(m, canonical)) {
        roots->pseudo.push_back(canonical == "/" ? (d->root == "/" ? m : d->root + m)
                                                 : d->root + m.substr(canonical.size()));
      }
    }
  }
  std::lock_guard lock(roots_mutex_);
  roots_ = std::move(roots);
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
    e.text = entry;
    e.drive = std::toupper(static_cast<unsigned char>(entry[0])) - 'A';
    e.root = entry.substr(2);
    // A last ":word" without a slash names the type; a colon inside the path is the path's.
    if (const auto colon = e.root.rfind(':');
        colon != std::string::npos && e.root.find('/', colon) == std::string::npos) {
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

}  // namespace plat::dos
