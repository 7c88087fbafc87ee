// Listings read ahead of a directory walk on worker threads. A walk lists a
// directory completely and then enters its plain subdirectories in listing
// order, so those are what it needs next: the workers read them (and,
// depth first, theirs), and the walk takes finished listings instead of
// waiting for getdents64 and one fstatat per entry on its own thread. Each
// directory queued carries its place in the walk (the positions of it and
// its parents in their listings), and a worker always takes those the
// walk will reach first, a few to a lock, however many workers there are.
// Finished listings go to the walk through each worker's own box, so the
// walk's thread takes them without waiting for the lock the workers share.
// Start reading at Dos::List; this is only its helper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <cstdint>
#include <map>
#include <vector>

#include "core/api.h"

namespace plat::dos {

class Listing;

// A file server answers many listings at once (fd keeps 15 in flight); each
// worker waits for its answer most of the time. Over sshfs at a 1 ms round
// trip a 10k-entry search took 3.0 s with 32 and 2.7 s with 64.
inline constexpr unsigned kRemoteWorkers = 64;

class TAMROD_API Prefetcher {
 public:
  // Reads one host directory; called on the worker threads, so it must not
  // touch state the program's thread changes. Nullptr when it cannot be read.
  using Reader = std::function<std::unique_ptr<Listing>(const std::string& host)>;
  // The directories of a listing that a walk enters, as host paths, in order.
  using Children = std::function<std::vector<std::string>(const std::string& host, const Listing&)>;

  Prefetcher(Reader read, Children children, std::size_t ahead = 4096);
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // The listing of `host` if it was read ahead, waiting while a worker
  // reads it; nullptr when the caller must read it itself.
  std::unique_ptr<Listing> Take(const std::string& host);
  // A listing the caller is done with: a worker frees it (see graves_).
  void Discard(std::unique_ptr<Listing> listing);
  // The caller read `host` itself: its children are what the walk needs
  // next. A directory that no walk in progress was heading for starts a new
  // walk, and everything read ahead for the old one goes. `remote`: the
  // walk is on a network file system, bound by its round trips rather than
  // by processors, and kRemoteWorkers listings are read at once.
  void ReadBy(const std::string& host, const Listing& listing, bool remote = false);
  std::size_t WorkersForTesting() const { return workers_.size(); }
  // How many walks were started (each drops what was read ahead before).
  std::size_t WalksForTesting() const { return generation_; }
  // Drops everything read ahead: the files changed.
  void Forget();
  // How many listings were read ahead and not yet taken (for tests, which
  // wait for them instead of sleeping); the program's thread only.
  std::size_t ReadyForTesting();

 private:
  // A directory's place in the walk: its position in its listing, after its
  // parent's place. In this order the walk reaches them (depth first).
  using WalkKey = std::vector<std::uint32_t>;
  using Dead = std::vector<std::unique_ptr<Listing>>;
  struct Box;
  void Work(std::size_t index, Box& box);
  struct Staged;
  // A listing's children made ready for the queue before the lock (their
  // names move out of `hosts`), and queued with it held.
  static void Stage(Staged& staged, const WalkKey& parent, std::vector<std::string>& hosts);
  void QueueLocked(Staged& staged);
  void ClearLocked();
  bool BusyLocked(const std::string& host) const;
  // The program's thread's side of the boxes: what was finished moves to
  // mine_ (what an older walk read is dropped), and its dead go to a worker
  // (dead listings go back on the workers' side: they allocated them and
  // allocate again, so freeing them there is cheap, where the program's
  // thread would free them into their allocator's arenas one lock at a
  // time).
  void Collect();
  void Bury();
  // The listing of `host` (its hash `hash`) among those collected, taken
  // out; nullptr when it is not there.
  std::unique_ptr<Listing> TakeMine(std::size_t hash, const std::string& host);

  Reader read_;
  Children children_;
  const std::size_t ahead_;
  std::mutex mutex_;  // the queue, the keys and the workers' counts
  std::condition_variable work_ready_, listing_done_, parked_;
  std::map<WalkKey, std::string> queue_;  // the first is needed soonest
  std::atomic<std::size_t> queued_{0};    // queue_.size(), read without the lock
  std::atomic<std::size_t> busy_{0};      // listings being read (changed with the lock held)
  // Listings finished and not yet taken, in the boxes and in mine_ (and
  // those taken since the last GiveRoom): with those being read, at most
  // ahead_.
  std::atomic<std::size_t> ready_{0};
  // Workers with work queued but no room wait here, apart from the lock
  // they share, so that the program's thread makes room without taking it.
  bool Room() const;
  void WaitForRoom();
  void MadeRoom();
  void GiveRoom();  // the room the program's thread's takes made (taken_since_room_)
  std::mutex room_mutex_;
  std::condition_variable room_ready_;
  std::atomic<std::size_t> room_waiters_{0};
  bool stopping_ = false;  // (with room_mutex_)
  struct Place {
    WalkKey key;
    bool busy = false;  // a worker reads it
  };
  // Queued or being read for the walk in progress; a directory's key goes
  // when its listing is finished, so the lock is not taken again for it.
  std::unordered_map<std::string, Place> keys_;
  struct Staged {
    std::unordered_map<std::string, Place> keys;
    std::map<WalkKey, std::string> queue;
  };
  unsigned generation_ = 0;               // a listing of an older walk is dropped
  std::size_t idle_ = 0;                  // workers waiting for work
  const std::string* awaited_ = nullptr;  // the listing being read that the walk waits for
  bool stop_ = false;
  std::vector<std::thread> workers_;
  std::size_t working_ = 0;  // the first this many workers read for the walk in progress
  bool remote_ = false;      // the walk in progress is on a network file system
  // A worker's box: the listings it finished (with the walk they were read
  // for, and their path's hash, made where the path was at hand), and the
  // dead it is to free. Only it and the program's thread take a box's
  // lock, each for a moment.
  struct Finished {
    std::size_t hash;
    unsigned generation;
    std::unique_ptr<Listing> listing;
  };
  struct Box {
    std::mutex mutex;
    std::vector<Finished> finished;
    Dead graves;
  };
  std::vector<std::unique_ptr<Box>> boxes_;  // one for each worker (the program's thread changes it)
  std::size_t next_grave_ = 0;               // the box the next dead go to

  // The program's thread's own, touched without the lock: the listings it
  // collected, by their path's hash (a listing tells its path, compared
  // once when it is taken: the workers' memory is read once, where a table
  // of paths read each path again to file it and to find it), what it
  // discarded since it last handed that over, and takes since it last made
  // room.
  struct Unchanged {
    std::size_t operator()(std::size_t hash) const { return hash; }
  };
  std::unordered_map<std::size_t, std::unique_ptr<Listing>, Unchanged> mine_;
  std::vector<Finished> collected_;  // (kept: its storage is reused)
  Dead dead_;
  std::size_t taken_since_room_ = 0;
};

}  // namespace plat::dos
