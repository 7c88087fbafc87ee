// Host directories read into the 8.3 view: opened through the directory
// chain, every entry with its attributes, size and time, the names given,
// the listing sorted and indexed by DOS name and kept. See dos.h.
#include "dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>

#include "dos/names.h"
#include "text/sjis.h"

namespace plat::dos {

namespace {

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

}  // namespace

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

bool Inside(std::string_view dir, std::string_view base) {
  if (base == "/") return !dir.empty() && dir[0] == '/';
  return dir.compare(0, base.size(), base) == 0 && (dir.size() == base.size() || dir[base.size()] == '/');
}

void DirectoryChain::Keep(std::size_t n) {
  while (links_.size() > n) {
    close(links_.back().fd);
    links_.pop_back();
  }
}

int DirectoryChain::Open(const std::string& dir, const std::vector<std::string>& roots) {
  // The drive's root as the drive map names it (it may lie behind links,
  // so a drive inside another is reached from its own root).
  const std::string* root = nullptr;
  for (const std::string& r : roots) {
    if (Inside(dir, r) && (!root || r.size() > root->size())) root = &r;
  }
  if (!root) return -1;
  // What stays: the directories of that drive above `dir` on its way down
  // (itself is opened anew, to be read from its start).
  std::size_t keep = 0;
  if (!links_.empty() && links_[0].path == *root) {
    while (keep < links_.size() && links_[keep].path != dir && Inside(dir, links_[keep].path)) ++keep;
  }
  Keep(keep);
  if (links_.empty()) {
    const int fd = OpenRoot(*root);
    if (fd < 0) return -1;
    links_.push_back({*root, fd});
  }
  // Below the deepest directory kept, in one call where the kernel takes
  // it: openat2 refusing a link anywhere on the way is what O_NOFOLLOW does
  // a component at a time, in one system call instead of one a component
  // (and one close each). Kernels without it, and paths too long for it,
  // go a component at a time.
  static std::atomic<bool> whole_paths{true};
  std::size_t from = links_.back().path.size();
  if (from < dir.size() && dir[from] == '/') ++from;
  std::size_t to = dir.size();
  if (to > from && dir[to - 1] == '/') --to;
  if (to > from && to - from < PATH_MAX && whole_paths.load(std::memory_order_relaxed)) {
    const std::string rest = dir.substr(from, to - from);
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const int fd = static_cast<int>(syscall(SYS_openat2, links_.back().fd, rest.c_str(), &how, sizeof how));
    if (fd >= 0) {
      links_.push_back({dir.substr(0, to), fd});
      return fd;
    }
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG && errno != EINVAL) return -1;
    whole_paths = false;  // (a sandbox that refuses it refuses it every time)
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

int DirectoryChain::Reach(const std::string& dir, const std::vector<std::string>& roots) {
  std::size_t to = dir.size();
  if (to > 1 && dir[to - 1] == '/') --to;
  if (!links_.empty() && links_.back().path.compare(0, std::string::npos, dir, 0, to) == 0) return links_.back().fd;
  return Open(dir, roots);
}

bool Dos::ReadEntry(int fd, const char* name, Entry& entry) const {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  struct stat st {};
  stats_.fetch_add(1, std::memory_order_relaxed);
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    stats_.fetch_add(1, std::memory_order_relaxed);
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

std::unique_ptr<Listing> Listing::Make(std::string_view dir, std::span<const Entry> entries, std::string_view names) {
  const std::size_t size = sizeof(Listing) + DirRoom(dir.size()) + entries.size() * sizeof(Entry) + names.size();
  auto* listing = new (::operator new(size))
      Listing(static_cast<std::uint32_t>(dir.size()), static_cast<std::uint32_t>(entries.size()),
              static_cast<std::uint32_t>(names.size()));
  std::memcpy(reinterpret_cast<char*>(listing + 1), dir.data(), dir.size());
  Entry* to = const_cast<Entry*>(listing->first());
  if (!entries.empty()) std::memcpy(to, entries.data(), entries.size() * sizeof(Entry));
  if (!names.empty()) std::memcpy(reinterpret_cast<char*>(to + entries.size()), names.data(), names.size());
  return std::unique_ptr<Listing>(listing);
}

std::unique_ptr<Listing> Dos::ReadListing(const RootSet& set, const std::string& dir, int fd) const {
  // Most entries need no status to be named and walked: getdents gives
  // their kind. A link, and an entry of a file system that gives no kinds,
  // is looked at as it is read; so is every entry inside a pseudo file
  // system, whose directories are all system ones. A directory where one
  // is mounted is a system one too.
  bool kinds = !kinds_hidden_.load(std::memory_order_relaxed), holds_mount = false;
  for (const std::string& m : set.pseudo) {
    if (Inside(dir, m)) kinds = false;
    else if (Inside(m, dir)) holds_mount = true;
  }
  std::uint32_t pending = 0;
  auto by_kind = [&](const dirent64& e, Entry& entry) {
    switch (e.d_type) {
      case DT_DIR: {
        const bool mounted = holds_mount && std::count(set.pseudo.begin(), set.pseudo.end(), Join(dir, e.d_name)) > 0;
        entry.attrib = _A_SUBDIR | (mounted ? _A_SYSTEM : 0);
        break;
      }
      case DT_REG: entry.attrib = _A_ARCH; break;
      case DT_CHR:
      case DT_BLK:
      case DT_FIFO:
      case DT_SOCK: entry.attrib = _A_SYSTEM; break;
      default: return false;
    }
    if (e.d_name[0] == '.') entry.attrib |= _A_HIDDEN;
    entry.attrib |= kPending;
    ++pending;
    return true;
  };
  // Read into this thread's own buffers, then laid out once at its size;
  // a very large directory's buffers are not kept.
  thread_local std::vector<Entry> entries;
  thread_local std::string names;
  entries.clear();
  names.clear();
  alignas(8) char buffer[32768];
  for (ssize_t got; (got = getdents64(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      const std::size_t size = std::strlen(e->d_name);
      if (size > 255) continue;  // longer than NAME_MAX: no file system makes one
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      Entry entry;
      if (!(kinds && by_kind(*e, entry)) && !ReadEntry(fd, e->d_name, entry)) continue;
      entry.host_at = static_cast<std::uint32_t>(names.size());
      entry.host_size = static_cast<std::uint8_t>(size);
      names.append(e->d_name, size);
      entries.push_back(entry);
    }
  }
  std::vector<std::string_view> hosts;
  hosts.reserve(entries.size());
  for (const Entry& e : entries) hosts.push_back(std::string_view(names).substr(e.host_at, e.host_size));
  // The names given before for files here settle theirs first; those of
  // files gone are held by nobody.
  const std::uint64_t dir_key = NameBook::DirKey(dir);
  const std::vector<NameBook::Kept> book = book_.For(dir_key);
  std::vector<KeptName> kept;
  if (!book.empty()) {
    // Each host name's key looked for among the few the book has here.
    std::vector<std::pair<std::uint64_t, std::size_t>> keys;  // the book's key, its place in `book`
    keys.reserve(book.size());
    for (std::size_t k = 0; k < book.size(); ++k) keys.emplace_back(book[k].key, k);
    std::sort(keys.begin(), keys.end());
    std::vector<std::size_t> host_of(book.size(), kGoneFile);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      const std::uint64_t key = NameBook::NameKey(dir_key, hosts[i]);
      const auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, std::size_t{0}));
      if (it != keys.end() && it->first == key) host_of[it->second] = i;
    }
    for (std::size_t k = 0; k < book.size(); ++k) {
      kept.push_back({host_of[k], book[k].dos});
      if (host_of[k] == kGoneFile && !book[k].gone) book_.Note(dir_key, book[k].key, book[k].dos, true);
    }
  }
  const std::vector<std::string> dos = AssignNames(hosts, &kept);
  // The files that took the name the book has for them: shown, they need
  // not be looked up in it again while it is recent.
  std::uint32_t booked_since = ~std::uint32_t{0};
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::size_t i = kept[k].host;
    if (i == kGoneFile || book[k].gone || dos[i] != book[k].dos) continue;
    entries[i].booked = true;
    booked_since = std::min(booked_since, book[k].stamp);
  }
  for (std::size_t i = 0; i < dos.size(); ++i) {
    // A valid 8.3 name is at most 12 bytes; the entry never holds more.
    entries[i].dos_size = static_cast<std::uint8_t>(std::min(dos[i].size(), sizeof entries[i].dos_name));
    std::memcpy(entries[i].dos_name, dos[i].data(), entries[i].dos_size);
    // An entry the walk will likely keep is looked at here, on the thread
    // that reads ahead, not on the walk's when it asks.
    Entry& e = entries[i];
    if ((e.attrib & kPending) && !(e.attrib & _A_SUBDIR) && !set.status_for.empty() &&
        MatchesPattern(set.status_for, e.dos())) {
      if (!LookAt(fd, hosts[i], e)) e.attrib = kGone;
      --pending;
    }
  }
  // Sorted by DOS name: the order of every listing.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.dos() < b.dos(); });
  std::unique_ptr<Listing> listing = Listing::Make(dir, entries, names);
  listing->set_pending(pending);
  listing->set_booked_since(booked_since);
  listing->set_dir_key(dir_key);
  if (entries.capacity() > 4096) {
    entries = {};
    names = {};
  }
  return listing;
}

namespace {

// The heap a kept listing holds: its block, and the key it is kept under.
std::size_t BytesOf(const std::string& dir, const Listing& l) { return l.bytes() + dir.capacity() + 64; }

}  // namespace

const Listing* Dos::List(const std::string& dir, bool fresh, bool read_ahead, bool status) {
  if (!fresh) {
    // The walk's way first: every step of a walk is resolved through it.
    for (auto it = way_.rbegin(); it != way_.rend(); ++it) {
      if ((*it)->dir() != dir) continue;
      if (status && (*it)->pending()) CompleteAll(dir, **it);
      return it->get();
    }
    if (auto it = cache_.find(dir); it != cache_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second.recent);  // used: the last to go
      if (status && it->second.listing->pending()) CompleteAll(dir, *it->second.listing);
      return it->second.listing.get();
    }
    if (leaf_ && leaf_->dir() == dir) {
      if (status && leaf_->pending()) CompleteAll(dir, *leaf_);
      return leaf_.get();
    }
  }
  std::unique_ptr<Listing> listing = read_ahead ? prefetch_->Take(dir) : nullptr;
  const bool remote = read_ahead && OnRemoteDrive(dir);  // (a walk's: asked once a listing)
  if (!listing) {
    const std::shared_ptr<const RootSet> set = Roots();
    const int fd = chain_.Open(dir, set->roots);
    if (fd < 0) {
      Forget(dir);
      return nullptr;
    }
    listing = ReadListing(*set, dir, fd);
    if (read_ahead) prefetch_->ReadBy(dir, *listing, remote);
  }
  if (status && listing->pending()) CompleteAll(dir, *listing);
  // A walk's listing of a local directory is held for the walk, not kept.
  // (On a file server every listing read again is a round trip or more:
  // all are kept, as paths to the files found go through them.)
  if (read_ahead && !remote) {
    if (MaybeKept(dir)) Forget(dir);  // what was kept of it is older
    if (std::none_of(listing->entries().begin(), listing->entries().end(), Entered)) {
      if (leaf_) prefetch_->Discard(std::move(leaf_));
      leaf_ = std::move(listing);
      return leaf_.get();
    }
    // Into a folder to enter: the walk has left those it does not lie in
    // (and this one, listed before, is listed anew).
    while (!way_.empty() && (way_.back()->dir() == dir || !Inside(dir, way_.back()->dir()))) {
      prefetch_->Discard(std::move(way_.back()));
      way_.pop_back();
    }
    way_.push_back(std::move(listing));
    return way_.back().get();
  }
  LeaveWay(dir);  // what the walk held of it is older
  const auto [it, added] = cache_.try_emplace(dir);
  Kept& kept = it->second;
  if (added) {
    recent_.push_front(&it->first);
    kept.recent = recent_.begin();
    MarkKept(dir);
  } else {  // read again: the new listing takes the old one's place
    kept_bytes_ -= kept.bytes;
    prefetch_->Discard(std::move(kept.listing));
    recent_.splice(recent_.begin(), recent_, kept.recent);
  }
  kept.bytes = BytesOf(dir, *listing);
  kept.listing = std::move(listing);
  kept_bytes_ += kept.bytes;
  // Past the budget the listings used longest ago go (never this one): a
  // search of millions of entries keeps its memory bounded, and what goes
  // is read again when it is needed.
  // (Forget reads the key it is given before it erases it.)
  while (kept_bytes_ > kept_budget_ && recent_.size() > 1) Forget(*recent_.back());
  return kept.listing.get();
}

void Dos::LeaveWay(const std::string& dir) {
  for (auto it = way_.begin(); it != way_.end(); ++it) {
    if ((*it)->dir() != dir) continue;
    prefetch_->Discard(std::move(*it));
    way_.erase(it);
    return;
  }
}

void Dos::Forget(const std::string& dir) {
  if (leaf_ && leaf_->dir() == dir) prefetch_->Discard(std::move(leaf_));
  LeaveWay(dir);
  const auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  kept_bytes_ -= it->second.bytes;
  recent_.erase(it->second.recent);
  prefetch_->Discard(std::move(it->second.listing));
  cache_.erase(it);
}

std::size_t Dos::MarkOf(const std::string& dir) { return std::hash<std::string>{}(dir) % kMarks; }

void Dos::MarkKept(const std::string& dir) {
  const auto mark = [&](const std::string& kept) {
    const std::size_t bit = MarkOf(kept);
    kept_marks_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  };
  // Marked anew once more were kept since than are kept now: a mark
  // costs a keep at most one more.
  if (++marked_since_ > kMarks / 16 && marked_since_ > cache_.size()) {
    std::fill(kept_marks_.begin(), kept_marks_.end(), 0);
    marked_since_ = 0;
    for (const auto& kept : cache_) mark(kept.first);
  }
  mark(dir);
}

bool Dos::MaybeKept(const std::string& dir) const {
  const std::size_t bit = MarkOf(dir);
  return kept_marks_[bit / 64] >> (bit % 64) & 1;
}

void Dos::FilesChanged() { prefetch_->Forget(); }

bool Dos::OnRemoteDrive(const std::string& dir) const {
  const Drive* holder = nullptr;
  for (const auto& d : drives_) {
    if (d && Inside(dir, d->root) && (!holder || d->root.size() > holder->root.size())) holder = &*d;
  }
  return holder && holder->type == DRIVE_REMOTE;
}

bool Dos::LookAt(int fd, std::string_view host_name, Entry& entry) const {
  char name[256];
  const std::size_t n = std::min(host_name.size(), sizeof name - 1);
  std::memcpy(name, host_name.data(), n);
  name[n] = 0;
  Entry read;
  if (!ReadEntry(fd, name, read)) return false;
  entry.attrib = read.attrib;
  entry.size = read.size;
  entry.date = read.date;
  entry.time = read.time;
  return true;
}

bool Dos::Complete(const std::string& dir, std::string_view host_name, Entry& entry) {
  const int fd = chain_.Reach(dir, Roots()->roots);
  return fd >= 0 && LookAt(fd, host_name, entry);
}

void Dos::CompleteAll(const std::string& dir, Listing& listing) {
  for (Entry& e : listing.entries()) {
    if ((e.attrib & kPending) && !Complete(dir, listing.host(e), e)) e.attrib = kGone;
  }
  listing.set_pending(0);
}

const Entry* Listing::Find(std::string_view dos) const {
  const std::span<const Entry> all = entries();
  const auto it = std::lower_bound(all.begin(), all.end(), dos,
                                   [](const Entry& e, std::string_view name) { return e.dos() < name; });
  return it != all.end() && it->dos() == dos ? &*it : nullptr;
}

}  // namespace plat::dos
