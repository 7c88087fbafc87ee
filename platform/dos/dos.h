// The DOS file layer's state and its inside: the drive map, the current
// drive and the current directory of each drive, DOS paths taken apart, the
// 8.3 listings of host directories (cached, so that a path resolves in one
// step per component), and the way back from host paths. The API of
// win16/dos.h is built on this in find.cpp, files.cpp and streams.cpp.
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <set>
#include <span>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <list>
#include <unordered_map>
#include <mutex>
#include <vector>

#include "core/api.h"
#include "dos/namebook.h"
#include "dos/prefetch.h"
#include "win16/dos.h"

namespace plat::dos {

struct Drive {
  std::string root;  // host directory, without a final slash (but "/")
  UINT type = DRIVE_FIXED;
  bool own = false;  // the platform's own (temporary files): GetDriveType does not show it
};

// An absolute DOS path: a drive (0 = A) and its components, none "." or "..".
struct DosPath {
  int drive = 0;
  std::vector<std::string> parts;
};

// Two attribute bits DOS never gives, for the layer's own use: an entry
// read from its directory's kind alone (getdents' d_type), whose size, time
// and read-only bit are still to be had from its status; and one whose
// status showed it gone, which no listing call gives.
inline constexpr BYTE kPending = 0x80;
inline constexpr BYTE kGone = 0x40;

// One entry of a listing, in 32 bytes: the 8.3 name is held in it, the host
// name in its listing's names (Listing::host).
struct Entry {
  std::uint64_t size = 0;
  std::uint32_t host_at = 0;  // where the host name starts in Listing::names
  WORD date = 0, time = 0;
  std::uint8_t host_size = 0;  // a host name is at most NAME_MAX (255) bytes
  std::uint8_t dos_size = 0;
  BYTE attrib = 0;
  char dos_name[12] = {};  // the 8.3 name, Shift-JIS, upper case: at most 12 bytes, dos_size of them
  // The book gave this name for this file when the listing was read, and
  // since Listing::booked_since at the latest (shown again, see Dos::Shown).
  bool booked = false;

  std::string_view dos() const { return std::string_view(dos_name, dos_size); }
};
static_assert(sizeof(Entry) == 32);

// Whether a walk enters the entry: a plain directory (attributes exactly 0x10).
inline bool Entered(const Entry& e) { return (e.attrib & ~kPending) == _A_SUBDIR; }

// One host directory in the 8.3 view, in one block of memory: its host
// path, its entries sorted by their DOS names (a name is found by halving),
// then the host names (UTF-8) they point into. One allocation a directory,
// and no room left over: tens of thousands of them are kept. The path
// lies beside the header, so that whoever is handed a listing tells whose
// it is without a miss of its own.
class Listing {
 public:
  // A listing of host directory `dir` with these entries, whose host_at
  // point into `names`.
  static std::unique_ptr<Listing> Make(std::string_view dir, std::span<const Entry> entries, std::string_view names);
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  void operator delete(void* p) { ::operator delete(p); }  // the block Make allocated

  std::string_view dir() const { return {reinterpret_cast<const char*>(this + 1), dir_size_}; }
  std::span<const Entry> entries() const { return {first(), count_}; }
  // The entries, for completing their status in place.
  std::span<Entry> entries() { return {const_cast<Entry*>(first()), count_}; }
  std::string_view names() const { return {reinterpret_cast<const char*>(first() + count_), names_size_}; }
  std::string_view host(const Entry& e) const { return names().substr(e.host_at, e.host_size); }
  // How many entries still lack their status (kPending).
  std::uint32_t pending() const { return pending_; }
  void set_pending(std::uint32_t n) { pending_ = n; }
  // When the oldest of the book's names that its entries took was last
  // given (NameBook::Stamp).
  std::uint32_t booked_since() const { return booked_since_; }
  void set_booked_since(std::uint32_t stamp) { booked_since_ = stamp; }
  // Its directory's key in the book (NameBook::DirKey), had as it was read.
  std::uint64_t dir_key() const { return dir_key_; }
  void set_dir_key(std::uint64_t key) { dir_key_ = key; }
  const Entry* Find(std::string_view dos) const;
  // The whole block's size.
  std::size_t bytes() const { return sizeof(Listing) + DirRoom(dir_size_) + count_ * sizeof(Entry) + names_size_; }

 private:
  Listing(std::uint32_t dir_size, std::uint32_t count, std::uint32_t names_size)
      : dir_size_(dir_size), count_(count), names_size_(names_size) {}
  // The path's room, up to where the entries may start.
  static std::size_t DirRoom(std::size_t size) { return (size + alignof(Entry) - 1) & ~(alignof(Entry) - 1); }
  const Entry* first() const {
    return reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(this + 1) + DirRoom(dir_size_));
  }
  std::uint32_t dir_size_, count_, names_size_;
  std::uint32_t pending_ = 0;
  std::uint32_t booked_since_ = 0;
  std::uint64_t dir_key_ = 0;
};
static_assert(sizeof(Listing) % alignof(Entry) == 0, "the path and the entries follow the header");

// One entry of TAMROD_DRIVES ("C=/home/me;D=/media/me/USB:removable").
struct DriveMapEntry {
  std::string text;          // the entry as it stands in the map
  int drive = 0;             // 0 = A
  std::string root;          // as written
  std::optional<UINT> type;  // :removable, :fixed, :remote
};
// Whether this user may write the file (for root: whether it has any write
// permission at all); a file that is not is read-only (_A_RDONLY).
bool Writable(const struct stat& st);

// A host path with "." and ".." and doubled slashes taken out.
std::string Normalise(const std::string& path);
// A host directory and a name in it; AppendName makes `dir` that path.
std::string Join(std::string_view dir, std::string_view name);
void AppendName(std::string& dir, std::string_view name);
// Whether host path `dir` is `base` or lies below it.
bool Inside(std::string_view dir, std::string_view base);
// A drive's root opened as the drive map names it, links and all (a root
// too long for the kernel in one piece a component at a time); -1 if not.
int OpenRoot(const std::string& root);

// The entries of a drive map; nothing (and `error` says which entry and
// what is wrong) when an entry is not LETTER=/path[:removable|fixed|remote]
// or a letter comes twice.
TAMROD_API std::optional<std::vector<DriveMapEntry>> ParseDriveMap(std::string_view map, std::string& error);

// What the kept listings may hold at most: about half a million entries of
// a typical tree. A walk of a local drive keeps none of its own (it holds
// those of the folders it is in, Dos::way_); a walk of a file server, where
// each listing read again is a round trip, keeps them within this.
inline constexpr std::size_t kKeptBytes = std::size_t{32} << 20;

// Opens host directories below a drive's root refusing a link anywhere on
// the way (openat2 with RESOLVE_NO_SYMLINKS from the deepest descriptor it
// keeps, else one component at a time with O_NOFOLLOW): a walk never leaves
// its drive through a folder that became a link, and a host path of any
// length opens (none longer than PATH_MAX is handed to the kernel). The
// descriptors of the last paths stay open, so that the next directory of a
// walk, mostly a child or a sibling, is one open away. One chain a thread.

class DirectoryChain {
 public:
  DirectoryChain() = default;
  ~DirectoryChain() { Keep(0); }
  DirectoryChain(const DirectoryChain&) = delete;
  DirectoryChain& operator=(const DirectoryChain&) = delete;
  // A descriptor of `dir` opened afresh (the chain keeps it until the next
  // Open), or -1. `roots` are the drives' roots; `dir` must lie in one.
  int Open(const std::string& dir, const std::vector<std::string>& roots);
  // A descriptor of `dir` for looking at its entries: the one last opened
  // when that was `dir`, else opened as Open does.
  int Reach(const std::string& dir, const std::vector<std::string>& roots);

 private:
  void Keep(std::size_t n);
  struct Link {
    std::string path;
    int fd;
  };
  std::vector<Link> links_;
};

class TAMROD_API Dos {
 public:
  Dos();
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  const Drive* drive(int d) const {
    return d >= 0 && d < 26 && drives_[static_cast<std::size_t>(d)] ? &*drives_[static_cast<std::size_t>(d)] : nullptr;
  }
  int current_drive() const { return current_; }
  void set_current_drive(int d) { current_ = d; }
  const std::vector<std::string>& cwd(int d) const { return cwd_[static_cast<std::size_t>(d)]; }
  // A new current directory, with its host path when the caller resolved
  // it; `booked_since`: its name is the book's, as its entry in its
  // parent's listing said (Listing::booked_since), else 0.
  void set_cwd(int d, std::vector<std::string> parts, std::string host = {}, std::uint32_t booked_since = 0) {
    cwd_[static_cast<std::size_t>(d)] = std::move(parts);
    cwd_host_[static_cast<std::size_t>(d)] = std::move(host);
    cwd_booked_since_[static_cast<std::size_t>(d)] = booked_since;
  }
  // The host path of drive d's current directory, when it is known.
  const std::string& cwd_host(int d) const { return cwd_host_[static_cast<std::size_t>(d)]; }

  // Maps `root` to the last free letter as a drive of the platform's own
  // (GetDriveType does not show it); its number, or -1 when none is free.
  int AddOwnDrive(const std::string& root);

  // Takes a DOS path apart against the current drive and directories. False
  // for a path longer than 255 bytes, a drive that is not mapped, or an
  // empty path.
  bool Parse(std::string_view path, DosPath& out) const;
  // A change of directory to a neighbour of the current one on its drive
  // (a child, the parent, a sibling of it or of a parent: every step of a
  // walk), made from the current one's host path without taking the whole
  // path apart again. False, and nothing changed, for any other path (a
  // relative one, one with "." or "..", the current directory itself) and
  // for one that does not lead to a directory: _chdir then resolves it whole.
  bool StepTo(std::string_view path);
  static std::string Format(const DosPath& path);

  // The host path of a DOS path: 0, else ERROR_PATH_NOT_FOUND for a missing
  // directory on the way, ERROR_FILE_NOT_FOUND for a missing last part (the
  // host path then ends in the name as given, for creating it).
  unsigned ToHost(const DosPath& path, std::string& host, const Entry** last = nullptr);
  // The DOS path of a host path on a mapped drive; nothing when no drive holds it.
  std::optional<std::string> FromHost(const std::string& host);

  // The listing of a host directory: read afresh, or the cached one. Nullptr
  // when the directory cannot be read. A walk's listing (`read_ahead`) may
  // come from the workers that read the walk's next directories ahead of it.
  // Entries come with their names and kinds, which is what paths need; a
  // caller that shows sizes and times asks for `status` too (one stat an
  // entry instead of mostly none).
  const Listing* List(const std::string& host_dir, bool fresh, bool read_ahead = false, bool status = false);
  // The entries of listings by names and kinds that match `pattern` are
  // read with their status (the walk will ask for it).
  void SetStatusFor(std::string_view pattern);
  // Completes an entry of `host_dir` read without its status; false when
  // the entry is gone.
  bool Complete(const std::string& host_dir, std::string_view host_name, Entry& entry);
  // The program changed files: nothing read ahead before is used.
  void FilesChanged();
  // A name of host directory `dir` given to the program: one that is not
  // its host name keeps naming that file from now on (namebook.h).
  void Named(std::uint64_t dir_key, std::string_view host_name, std::string_view dos_name);
  void Named(const std::string& dir, std::string_view host_name, std::string_view dos_name) {
    Named(NameBook::DirKey(dir), host_name, dos_name);
  }
  // A name given to the program, as Named, unless the book gave it and
  // would take it again unchanged: `booked_since` is when the book's record
  // was last given (Listing::booked_since, for an Entry::booked), else 0.
  // (A search shows a hundred thousand such names.)
  void Shown(std::uint64_t dir_key, std::string_view host_name, std::string_view dos_name, std::uint32_t booked_since);
  // Every component of a host directory's DOS path given, as Named.
  void NamedPath(const std::string& host_dir);
  // The names given go to the user's book, before a path leaves the
  // program or it acts on one (a save, a delete, a start, a drag, the end).
  void KeepNames() { book_.Flush(); }
  // The heap the kept listings hold, and a smaller budget for them in tests.
  std::size_t kept_bytes() const { return kept_bytes_; }
  void SetKeptBudgetForTesting(std::size_t bytes) { kept_budget_ = bytes; }
  std::size_t ReadAheadForTesting() { return prefetch_->ReadyForTesting(); }
  std::size_t ReadAheadWorkersForTesting() const { return prefetch_->WorkersForTesting(); }
  std::size_t ReadAheadWalksForTesting() const { return prefetch_->WalksForTesting(); }
  // The status calls made (each fstatat), and listings read as if the file
  // system gave no entry kinds (as some network and FUSE ones do).
  std::size_t StatsForTesting() const { return stats_.load(); }
  void HideKindsForTesting(bool hide) { kinds_hidden_ = hide; }

  UINT error_mode = 0;
  std::string temp_dir;  // host directory of temporary files, chosen on first use

  // Listings in progress, by number; the number and the position travel in
  // find_t. What each _dos_findfirst found, for _dos_findnext, and for
  // completing an entry given without its status, its directory and names.
  struct Search {
    std::uint32_t id = 0;
    std::vector<Entry> found;
    std::string dir, names;
    std::uint64_t dir_key = 0;       // in the book of names given
    std::uint32_t booked_since = 0;  // the listing's (Listing::booked_since)
    bool path_named = false;         // the directory's own DOS path was given
  };
  std::deque<Search> searches;
  Search spare;  // the last finished, whose storage the next takes
  std::uint32_t next_search = 1;

 private:
  // Devices of pseudo file systems (never walked into) and of network ones.
  // The drives' roots, and the pseudo file systems' mounts as paths below
  // them: a directory mounted there is a system one, and one inside is
  // read with every entry's status.
  // With them, the pattern of the entries a walk keeps (_dos_findfirstex).
  struct RootSet {
    std::vector<std::string> roots, pseudo;
    std::string status_for;
  };
  std::set<unsigned long> pseudo_devices_, remote_devices_;
  std::vector<std::string> pseudo_mounts_;  // where pseudo file systems are mounted, as the kernel names it
  void ReadMounts();
  // Whether host directory `dir` lies on a drive of type DRIVE_REMOTE (the
  // map says so, or the mount table).
  bool OnRemoteDrive(const std::string& dir) const;
  bool ReadEntry(int fd, const char* name, Entry& entry) const;
  // An entry read by its kind given its status (its names kept), from its
  // directory open as `fd`; false when it is gone.
  bool LookAt(int fd, std::string_view host_name, Entry& entry) const;
  // The whole 8.3 listing of host directory `dir` open as `fd`, its
  // entries' status left to be completed where their kinds tell enough;
  // any thread may call it.
  std::unique_ptr<Listing> ReadListing(const RootSet& set, const std::string& dir, int fd) const;
  // The listing's entries given with their kinds only, completed.
  void CompleteAll(const std::string& dir, Listing& listing);
  mutable NameBook book_;
  // The components NamedPath noted last, below drive root named_root_
  // (whose key is named_root_key_): host name, DOS name, and the key of
  // the directory they name.
  struct NamedPart {
    std::string host, dos;
    std::uint64_t key;
  };
  std::vector<NamedPart> named_;
  std::string named_root_;
  std::uint64_t named_root_key_ = 0;
  std::atomic<bool> kinds_hidden_{false};
  // The drives' roots, for the chains of this thread and of the workers.
  // (Shared, not copied: a worker asks at every directory it reads.)
  std::shared_ptr<const RootSet> Roots() const;
  void UpdateRoots();
  DirectoryChain chain_;  // the program's thread's
  // What the workers write as they read, the count of stats and the roots'
  // lock, each on a cache line of its own: beside the program's thread's
  // members, it made that thread wait for them at every use.
  alignas(64) mutable std::atomic<std::size_t> stats_{0};
  alignas(64) mutable std::mutex roots_mutex_;
  // Replaced under the lock, only ever on the program's thread.
  std::shared_ptr<const RootSet> roots_ = std::make_shared<const RootSet>();

  alignas(64) std::array<std::optional<Drive>, 26> drives_;
  std::array<std::vector<std::string>, 26> cwd_;
  std::array<std::string, 26> cwd_host_;
  std::array<std::uint32_t, 26> cwd_booked_since_{};
  std::string step_host_;  // StepTo's, kept for its storage
  int current_ = 2;
  std::string status_for_;  // roots_->status_for, for the program's thread (SetStatusFor)
  // The listings kept, and which were used last. A listing that a pointer
  // was handed out for stays until the next List (callers use it at once).
  struct Kept {
    std::unique_ptr<Listing> listing;
    std::list<const std::string*>::iterator recent;
    std::size_t bytes = 0;
  };
  std::unordered_map<std::string, Kept> cache_;
  std::list<const std::string*> recent_;  // the keys of cache_ (stable), the front used last
  std::size_t kept_bytes_ = 0;
  std::size_t kept_budget_ = kKeptBytes;
  // The last listing a walk took of a local directory with none to enter:
  // used as it is given out and never needed by the walk again, it is held
  // here until the next instead of being kept (most of a tree's directories
  // are such, and keeping each, then letting it go, cost the walk's thread
  // a tenth of its time).
  std::unique_ptr<Listing> leaf_;
  // The walk's way on a local drive: the listings of the folders with
  // folders to enter that it is in, from where it began down to the last
  // it listed. A folder the walk has left it never lists again: its
  // listing goes as the walk leaves it, not kept (a path through it later
  // reads it again). Keeping each cost the walk's thread a tenth of its
  // time, in the table of kept listings and in letting the oldest go.
  std::vector<std::unique_ptr<Listing>> way_;
  void LeaveWay(const std::string& dir);  // drops what the way holds of `dir`
  void Forget(const std::string& dir);
  // Which directories may have a listing kept: a bit for each hash of a
  // path, set when one is kept and cleared only all at once. A walk's new
  // listing so tells in one look that no older one of its folder is kept,
  // where a look into cache_ missed the cache once or twice (a tenth of the
  // walk's thread). Marked anew from cache_ when many were kept since, so
  // that those gone since stop counting.
  static constexpr std::size_t kMarks = std::size_t{1} << 20;
  std::vector<std::uint64_t> kept_marks_ = std::vector<std::uint64_t>(kMarks / 64);
  std::size_t marked_since_ = 0;
  static std::size_t MarkOf(const std::string& dir);
  void MarkKept(const std::string& dir);
  bool MaybeKept(const std::string& dir) const;
  std::unique_ptr<Prefetcher> prefetch_;  // last: its workers stop before the rest goes
};

// The user's data folder of the platform: $XDG_DATA_HOME/tamrod, else
// ~/.local/share/tamrod; empty without either. MakePrivateFolders makes a
// folder and those above it that are missing (mode 0700).
std::string UserDataFolder();
bool MakePrivateFolders(const std::string& dir);

// The process's DOS layer, made from the environment (TAMROD_DRIVES) on
// first use; a test that changes the drive map makes it anew.
TAMROD_API Dos& TheDos();
TAMROD_API void ResetDosForTesting();

// A DOS name pattern with '*' and '?' matched as DOS does: both parts
// filled to 8 and 3 places, '*' standing for the rest of its part.
TAMROD_API bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace plat::dos
