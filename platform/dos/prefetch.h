// Listings read ahead of a directory walk on worker threads. A walk lists a
// directory completely and then enters its plain subdirectories in listing
// order, so those are what it needs next: the workers read them (and,
// depth first, theirs), and the walk takes finished listings instead of
// waiting for getdents64 and one fstatat per entry on its own thread.
// Start reading at Dos::List; this is only its helper.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat::dos {

struct Listing;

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
  void Work();
  void QueueFront(const std::vector<std::string>& hosts);  // with the lock held
  void ClearLocked();

  Reader read_;
  Children children_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable work_ready_, listing_done_;
  std::deque<std::string> queue_;  // the front is needed soonest
  std::unordered_set<std::string> busy_;
  std::unordered_map<std::string, std::unique_ptr<Listing>> done_;
  std::unordered_set<std::string> known_;  // queued, busy or done for the walk in progress
  unsigned generation_ = 0;                // a busy read of an older walk is dropped
  std::size_t idle_ = 0;                   // workers waiting for work
  std::size_t takers_ = 0;                 // the walk waiting for a listing being read
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace plat::dos
