// The book of names given (see namebook.h): records in memory by
// directory, in shards so that the workers reading ahead of a walk seldom
// wait for each other, and the journal file they come from and go to.
#include "dos/namebook.h"

#include "dos/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace plat::dos {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull, kFnvPrime = 1099511628211ull;

std::uint64_t Fnv(std::uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
  return h;
}

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = write(fd, bytes + at, size - at);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The root is keyed as the empty path, so that a child's key is its
// parent's followed by "/name" whatever the parent.
std::uint64_t NameBook::DirKey(std::string_view dir) { return Fnv(kFnvOffset, dir == "/" ? std::string_view() : dir); }
std::uint64_t NameBook::NameKey(std::uint64_t dir_key, std::string_view name) { return Fnv(Fnv(dir_key, "/"), name); }

NameBook::NameBook(std::string dir) : dir_(std::move(dir)) {}

std::uint32_t NameBook::Stamp() {
  return static_cast<std::uint32_t>(std::max<std::time_t>(std::time(nullptr) - 1577836800, 1)) & 0x7FFFFFFFu;
}

bool NameBook::Recent(std::uint32_t stamp) {
  const std::uint32_t now = Stamp(), when = stamp & ~kGoneBit;
  return now < when || now - when < kRenewAfter;
}

bool NameBook::Merge(Record& into, const Record& r) {
  const std::uint32_t when = into.stamp & ~kGoneBit, now = r.stamp & ~kGoneBit;
  if (std::memcmp(into.dos, r.dos, sizeof r.dos) == 0) {
    // Given again as it was within the day: nothing new.
    const bool same_state = (into.stamp & kGoneBit) == (r.stamp & kGoneBit);
    if (now < when || (same_state && now - when < kRenewAfter)) return false;
    into.stamp = r.stamp;
    into.first = std::min(into.first, r.first);
    return true;
  }
  if (into.first < r.first || (into.first == r.first && std::memcmp(into.dos, r.dos, sizeof r.dos) < 0)) return false;
  into = r;
  return true;
}

NameBook::Record& NameBook::Shard::Find(std::uint64_t key, std::uint32_t dir, bool& added) {
  added = false;
  if (2 * (records.size() + 1) > slots.size()) {
    slots.assign(std::max<std::size_t>(64, 2 * slots.size()), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::size_t at = records[i].key & mask;
      while (slots[at]) at = (at + 1) & mask;
      slots[at] = static_cast<std::uint32_t>(i + 1);
    }
  }
  const std::size_t mask = slots.size() - 1;
  std::size_t at = key & mask;
  for (; slots[at]; at = (at + 1) & mask) {
    if (records[slots[at] - 1].key == key) return records[slots[at] - 1];
  }
  added = true;
  slots[at] = static_cast<std::uint32_t>(records.size() + 1);
  Last& head = *LastOf(dir, true);
  next.push_back(head.place ? head.place - 1 : kNone);
  head.place = static_cast<std::uint32_t>(records.size() + 1);
  records.emplace_back();
  return records.back();
}

NameBook::Shard::Last* NameBook::Shard::LastOf(std::uint32_t dir, bool add) {
  if (add && 2 * (dir_count + 1) > lasts.size()) {
    std::vector<Last> old = std::move(lasts);
    lasts.assign(std::max<std::size_t>(64, 2 * old.size()), Last{});
    dir_count = 0;  // counted again as they go back in
    for (const Last& l : old) {
      if (l.place) *LastOf(l.dir, true) = l;
    }
  }
  if (lasts.empty()) return nullptr;
  // A shard's directories share their low bits (they chose the shard):
  // the slot comes from all of them.
  const std::size_t mask = lasts.size() - 1;
  std::size_t at = static_cast<std::size_t>((std::uint64_t{dir} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  for (; lasts[at].place; at = (at + 1) & mask) {
    if (lasts[at].dir == dir) return &lasts[at];
  }
  if (!add) return nullptr;
  lasts[at].dir = dir;
  ++dir_count;
  return &lasts[at];
}

void NameBook::Shard::Clear() {
  records = {};
  next = {};
  slots = {};
  lasts = {};
  dir_count = 0;
}

bool NameBook::Shard::Put(const Record& r) {
  bool added;
  Record& into = Find(r.key, r.dir, added);
  if (!added) return Merge(into, r);
  into = r;
  return true;
}

std::string NameBook::FileOf(const Shard& s) const {
  char name[8];
  std::snprintf(name, sizeof name, "/%02zx", static_cast<std::size_t>(&s - shards_.data()));
  return dir_ + name;
}

std::vector<NameBook::Kept> NameBook::For(std::uint64_t dir_key) {
  const auto dir = static_cast<std::uint32_t>(dir_key);
  Shard& s = ShardOf(dir);
  std::lock_guard lock(s.mutex);
  CatchLocked(s);
  std::vector<Kept> out;
  const Shard::Last* last = s.LastOf(dir, false);
  if (!last) return out;
  for (std::uint32_t i = last->place - 1; i != kNone; i = s.next[i]) {
    const Record& r = s.records[i];
    out.push_back(
        {r.key, std::string(r.dos, strnlen(r.dos, sizeof r.dos)), (r.stamp & kGoneBit) != 0, r.stamp & ~kGoneBit});
  }
  return out;
}

void NameBook::Note(std::uint64_t dir_key, std::uint64_t key, std::string_view dos, bool gone) {
  Record r;
  r.key = key;
  r.dir = static_cast<std::uint32_t>(dir_key);
  std::memcpy(r.dos, dos.data(), std::min(dos.size(), sizeof r.dos));
  r.first = Stamp();
  r.stamp = r.first | (gone ? kGoneBit : 0);
  Shard& s = ShardOf(r.dir);
  std::lock_guard lock(s.mutex);
  if (!s.Put(r)) return;  // given again as it was
  s.pending.append(reinterpret_cast<const char*>(&r), sizeof r);
  if (s.pending.size() >= kFlushAt) FlushLocked(s);  // a large search's hits go on their way, not all at its end
}

void NameBook::ReadFromLocked(Shard& s, int fd, off_t from) {
  std::vector<Record> buffer(2048);
  for (;;) {
    const ssize_t n = pread(fd, buffer.data(), buffer.size() * sizeof(Record), from);
    const std::size_t whole = n > 0 ? static_cast<std::size_t>(n) / sizeof(Record) : 0;
    for (std::size_t i = 0; i < whole; ++i) s.Put(buffer[i]);
    from += static_cast<off_t>(whole * sizeof(Record));
    if (whole < buffer.size()) break;  // the end, or a record cut short by a writer killed on its way
  }
  s.read_to = from;
}

void NameBook::CatchLocked(Shard& s) {
  const long long now = NowMs();
  if (dir_.empty() || (s.looked_ms >= 0 && now - s.looked_ms < 200)) return;
  s.looked_ms = now;
  const int fd = open(FileOf(s).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_ino != s.inode) {
      // Written anew (by this process or another): read whole, then what
      // this one noted and has not written yet.
      s.Clear();
      s.inode = st.st_ino;
      ReadFromLocked(s, fd, 0);
      for (std::size_t at = 0; at + sizeof(Record) <= s.pending.size(); at += sizeof(Record)) {
        Record r;
        std::memcpy(&r, s.pending.data() + at, sizeof r);
        s.Put(r);
      }
    } else if (st.st_size > s.read_to) {
      ReadFromLocked(s, fd, s.read_to);
    }
  }
  close(fd);
}

void NameBook::Flush() {
  for (Shard& s : shards_) {
    std::lock_guard lock(s.mutex);
    FlushLocked(s);
  }
}

void NameBook::FlushLocked(Shard& s) {
  if (s.pending.empty()) return;
  if (dir_.empty()) {
    s.pending.clear();
    return;
  }
  constexpr int kFlags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  const std::string file = FileOf(s);
  int fd = open(file.c_str(), kFlags, 0600);
  if (fd < 0 && errno == ENOENT && MakePrivateFolders(dir_)) fd = open(file.c_str(), kFlags, 0600);
  if (fd < 0) return;  // kept for the next flush
  flock(fd, LOCK_EX);
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, s.pending.data(), s.pending.size())) {
    // Read to here already, unless another process wrote meanwhile: then
    // the next look reads its records and these again.
    if (st.st_ino == s.inode && st.st_size == s.read_to) s.read_to += static_cast<off_t>(s.pending.size());
    s.pending.clear();
    if (static_cast<std::size_t>(st.st_size) / sizeof(Record) > 2 * kMost / kShards) CompactLocked(s, fd);
  }
  flock(fd, LOCK_UN);
  close(fd);
}

void NameBook::CompactLocked(Shard& s, int fd) {
  // The file's latest record of each file, the newest of those still there
  // first, then the newest of those gone, up to the group's share.
  Shard whole;
  ReadFromLocked(whole, fd, 0);
  std::vector<Record> all(whole.records.begin(), whole.records.end());
  whole.Clear();
  std::sort(all.begin(), all.end(), [](const Record& a, const Record& b) {
    const bool a_gone = a.stamp & kGoneBit, b_gone = b.stamp & kGoneBit;
    return a_gone != b_gone ? b_gone : (a.stamp & ~kGoneBit) > (b.stamp & ~kGoneBit);
  });
  all.resize(std::min(all.size(), kMost / kShards));
  const std::string file = FileOf(s), fresh = file + "." + std::to_string(getpid());
  const int out = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return;
  const bool written =
      WriteAll(out, reinterpret_cast<const char*>(all.data()), all.size() * sizeof(Record)) && fsync(out) == 0;
  close(out);
  if (!written || rename(fresh.c_str(), file.c_str()) != 0) {
    unlink(fresh.c_str());
    return;
  }
  // The next look reads the new file whole: the records kept and no more.
  s.inode = 0;
  s.looked_ms = -1;
}

}  // namespace plat::dos
