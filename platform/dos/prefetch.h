// Listings read ahead of a directory walk on worker threads. A walk lists a
// directory completely and then enters its plain subdirectories in listing
// order, so those are what it needs next: the workers read them (and,
// depth first, theirs), and the walk takes finished listings instead of
// waiting for getdents64 and one fstatat per entry on its own thread. Each
// directory queued carries its place in the walk (the positions of it and
// its parents in their listings), and a worker always takes the one the
// walk will reach first, however many workers there are.
// Start reading at Dos::List; this is only its helper.
#pragma once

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
#include <unordered_set>
#include <vector>

namespace plat::dos {

struct Listing;

// Measured on a 1M-entry tree with 15 processors: 4 workers keep the walk
// supplied (it waits for under 0.1 % of its listings); more make it slower,
// as they and the walk meet at the queue's lock and in the allocator.
inline constexpr int kMaxWorkers = 4;

class Prefetcher {
 public:
  // Reads one host directory; called on the worker threads, so it must not
  // touch state the program's thread changes. Nullptr when it cannot be read.
  using Reader = std::function<std::unique_ptr<Listing>(const std::string& host)>;
  // The directories of a listing that a walk enters, as host paths, in order.
  using Children = std::function<std::vector<std::string>(const std::string& host, const Listing&)>;

  Prefetcher(Reader read, Children children, std::size_t ahead = 1024);
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // The listing of `host` if it was read ahead, waiting while a worker
  // reads it; nullptr when the caller must read it itself.
  std::unique_ptr<Listing> Take(const std::string& host);
  // The caller read `host` itself: its children are what the walk needs
  // next. A directory that no walk in progress was heading for starts a new
  // walk, and everything read ahead for the old one goes.
  void ReadBy(const std::string& host, const Listing& listing);
  // Drops everything read ahead: the files changed.
  void Forget();

 private:
  // A directory's place in the walk: its position in its listing, after its
  // parent's place. In this order the walk reaches them (depth first).
  using WalkKey = std::vector<std::uint32_t>;
  void Work();
  void QueueChildren(const WalkKey& parent, const std::vector<std::string>& hosts);  // with the lock held
  void ClearLocked();

  Reader read_;
  Children children_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable work_ready_, listing_done_;
  std::map<WalkKey, std::string> queue_;  // the first is needed soonest
  std::unordered_set<std::string> busy_;
  std::unordered_map<std::string, std::unique_ptr<Listing>> done_;
  std::unordered_map<std::string, WalkKey> keys_;  // queued, busy or done for the walk in progress
  unsigned generation_ = 0;                // a busy read of an older walk is dropped
  std::size_t idle_ = 0;                   // workers waiting for work
  std::size_t takers_ = 0;                 // the walk waiting for a listing being read
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace plat::dos
