// The user's book of the DOS names the program was given for host files
// whose DOS name is not their host name (aliases, and valid names shown in
// another case). An alias depends on a folder's other names, so a sibling
// that comes later could take it; a directory's names are settled with the
// book's first (AssignNames in names.h), so a name once shown, saved,
// dragged or started keeps naming its file while the file exists, across
// runs and instances, and a name whose file is gone names nothing until
// its record ages out.
//
// A record is 32 bytes: a hash of the whole host path, one of the
// directory's, the DOS name and when it was first and last given. The book
// is a folder in the user's data folder with a file for each of 64 groups
// of directories, so that a start reads only the groups of the folders it
// names: each file a journal appended to under a lock (a later record of a
// file is merged with the earlier one) and written anew, newest records
// first, past twice its share of kMost. Start reading at Dos::Named.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"

namespace plat::dos {

class TAMROD_API NameBook {
 public:
  static constexpr std::size_t kMost = 1 << 18;     // records kept: 8 MB of them
  static constexpr std::size_t kFlushAt = 1 << 12;  // bytes of a group's records noted that go to its file at once

  // Keys of a host directory and of a name in it: a name's key is the key
  // of the directory it would be.
  static std::uint64_t DirKey(std::string_view dir);
  static std::uint64_t NameKey(std::uint64_t dir_key, std::string_view name);

  struct Kept {
    std::uint64_t key;
    std::string dos;
    bool gone;            // found gone when its directory was read
    std::uint32_t stamp;  // when last given (Stamp)
  };

  // Now, as a record's times: seconds since 2020, which fit 31 bits until 2088.
  static std::uint32_t Stamp();
  // Whether a name last given at `stamp`, and not found gone since, noted
  // again now would change nothing: a record's time is renewed once a day.
  static bool Recent(std::uint32_t stamp);

  // The book in folder `dir` (none: in memory only).
  explicit NameBook(std::string dir);
  // The names kept for the files of a directory (any thread). What other
  // processes wrote in its group since it was last looked at (at most
  // every fifth of a second) is read first.
  std::vector<Kept> For(std::uint64_t dir_key);
  // A name given: kept from now on (any thread). A file found gone is
  // noted as such, and goes first when the book is full.
  void Note(std::uint64_t dir_key, std::uint64_t key, std::string_view dos, bool gone = false);
  // What this process noted goes to the files.
  void Flush();

 private:
  struct Record {
    std::uint64_t key = 0;
    std::uint32_t dir = 0;    // the directory's key, cut to its group
    std::uint32_t first = 0;  // seconds since 2020 when the name was first given
    std::uint32_t stamp = 0;  // when last given; the top bit: the file was gone
    char dos[12] = {};
  };
  static_assert(sizeof(Record) == 32);
  static constexpr std::uint32_t kGoneBit = 0x80000000u;
  static constexpr std::uint32_t kRenewAfter = 86400;
  // A record of a file the book has: the same name keeps its first time and
  // takes the newer record's; of two names, the first given stays (the
  // earlier, else the lower), so every instance keeps the same one. True
  // when `into` changed.
  static bool Merge(Record& into, const Record& r);
  // A shard's records in one block, found by key through a table of
  // their places and by directory through a chain from the last of each:
  // a search of a million entries notes its hits in a few megabytes. With
  // them, its file's side: what it read of the file, what is to be written.
  // (In blocks, not vectors: a full book is a few hundred thousand
  // records, and a vector's room to grow and its copy on the way held as
  // much again.)
  struct Shard {
    std::mutex mutex;
    std::deque<Record> records;
    std::deque<std::uint32_t> next;    // the directory's record before this one, or kNone
    std::vector<std::uint32_t> slots;  // places + 1 by key, 0 free; a power of two, at most half full
    // A directory's last record: its key, and the place + 1 (0: a free
    // slot); a power of two, at most half full.
    struct Last {
      std::uint32_t dir = 0, place = 0;
    };
    std::vector<Last> lasts;
    std::size_t dir_count = 0;
    std::string pending;  // records noted since the last flush
    ino_t inode = 0;
    off_t read_to = 0;
    long long looked_ms = -1;
    // The record of `key`, added empty when there is none (and then `added`).
    Record& Find(std::uint64_t key, std::uint32_t dir, bool& added);
    // The slot of `dir`'s last record; with `add`, one made for it (place 0)
    // when there is none, else nullptr.
    Last* LastOf(std::uint32_t dir, bool add);
    bool Put(const Record& r);  // merged with the earlier record; false when that did not change
    void Clear();
  };
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  static constexpr std::size_t kShards = 64;
  Shard& ShardOf(std::uint32_t dir) { return shards_[dir % kShards]; }
  std::string FileOf(const Shard& s) const;
  // With the shard's mutex held.
  void CatchLocked(Shard& s);
  void FlushLocked(Shard& s);
  void ReadFromLocked(Shard& s, int fd, off_t from);
  void CompactLocked(Shard& s, int fd);

  std::string dir_;
  std::array<Shard, kShards> shards_;
};

}  // namespace plat::dos
