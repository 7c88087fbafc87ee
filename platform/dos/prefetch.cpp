// Listings read ahead of a walk: see prefetch.h.
#include "dos/prefetch.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "dos/dos.h"

namespace plat::dos {

namespace {

// One worker for each processor this process may run on (sched_getaffinity:
// a container or taskset may allow fewer than the machine has), at most
// kMaxWorkers. The program's thread mostly waits for them, so it is not
// counted: a 1M-entry search on 2 processors took 2.9-3.3 s with two
// workers and 5.6-7.6 s with one, on 4 processors 1.7-2.0 s with four and
// 2.1-2.2 s with three; on 15 processors 14 and 15 were alike.
unsigned Workers() {
  cpu_set_t set;
  const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
  return static_cast<unsigned>(std::clamp(cpus, 1, kMaxWorkers));
}

// How much room ahead of the walk wakes the waiting workers.
constexpr std::size_t kWakeRoom = 64;

// The most directories a worker takes a round. Measured on a 1M-entry tree
// with 4 processors: one a round 1.88-2.08 s, four 1.72-1.84 s, eight
// 1.98 s (a worker holding eight keeps the walk waiting for the first).
constexpr std::size_t kBatch = 4;

}  // namespace

Prefetcher::Prefetcher(Reader read, Children children, std::size_t ahead)
    : read_(std::move(read)), children_(std::move(children)), ahead_(ahead) {
  // Held for moments by many workers: spinning a moment before sleeping
  // spares most of the wake-ups (glibc's adaptive mutex).
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(mutex_.native_handle(), &attr);
  pthread_mutexattr_destroy(&attr);
}

Prefetcher::~Prefetcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_ready_.notify_all();
  parked_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void Prefetcher::Stage(Staged& staged, const WalkKey& parent, std::vector<std::string>& hosts) {
  WalkKey key = parent;
  key.push_back(0);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    key.back() = static_cast<std::uint32_t>(i);
    staged.keys.emplace(hosts[i], Place{key});
    staged.queue.emplace(key, std::move(hosts[i]));
  }
}

void Prefetcher::QueueLocked(Staged& staged) {
  std::size_t added = 0;
  while (!staged.keys.empty()) {
    auto placed = keys_.insert(staged.keys.extract(staged.keys.begin()));
    if (placed.inserted) ++added;
    else staged.queue.erase(placed.node.mapped().key);  // queued already
  }
  queue_.merge(staged.queue);
  // Wake only as many workers as there is new work for beyond the one the
  // caller (a worker itself, mostly) takes next: a wake-up costs more than
  // a small directory's listing.
  const std::size_t wake = std::min(added > 0 ? added - 1 : 0, idle_);
  for (std::size_t i = 0; i < wake; ++i) work_ready_.notify_one();
}

bool Prefetcher::BusyLocked(const std::string& host) const {
  const auto k = keys_.find(host);
  return k != keys_.end() && k->second.busy;
}

void Prefetcher::ClearLocked() {
  queue_.clear();
  done_.clear();
  mine_.clear();  // (the lock's holder is the program's thread)
  held_ = 0;
  keys_.clear();
  dead_.taken.clear();  // their keys went with keys_
  ++generation_;
}

void Prefetcher::Graves::MoveTo(Graves& to) {
  for (auto& l : listings) to.listings.push_back(std::move(l));
  for (auto& n : taken) to.taken.push_back(std::move(n));
  for (auto& k : keys) to.keys.push_back(std::move(k));
  listings.clear();
  taken.clear();
  keys.clear();
}

void Prefetcher::ForgetTakenLocked(Graves& graves) {
  for (const auto& node : graves.taken) {
    if (auto key = keys_.extract(node.key()))
      graves.keys.push_back(std::move(key));  // taken: a later walk reads it anew
  }
}

void Prefetcher::SettleLocked(Graves& free_now) {
  dead_.MoveTo(graves_);  // their keys go on a worker's side (ForgetTakenLocked)
  mine_.merge(done_);
  done_.clear();  // (none: a listing is done once a walk)
  held_ = mine_.size();
  if (queue_.empty()) {  // no worker comes by to free them
    graves_.MoveTo(free_now);
    ForgetTakenLocked(free_now);
  }
  // Room ahead again: the workers are woken once there is room for a
  // batch, not for every listing taken (a wake-up costs more than a small
  // directory's listing).
  if (idle_ > 0 && busy_ + held_ + std::min(kWakeRoom, ahead_) <= ahead_) work_ready_.notify_all();
}

std::unique_ptr<Listing> Prefetcher::Taken(Done::node_type node) {
  std::unique_ptr<Listing> listing = std::move(node.mapped());
  dead_.taken.push_back(std::move(node));
  return listing;
}

std::unique_ptr<Listing> Prefetcher::Take(const std::string& host) {
  // Most listings are had without the lock: a settling moves over all that
  // were finished, and the next one comes after a batch was taken.
  if (dead_.taken.size() < kWakeRoom) {
    if (auto node = mine_.extract(host)) return Taken(std::move(node));
  }
  Graves free_now;  // freed after the lock
  std::unique_lock lock(mutex_);
  SettleLocked(free_now);
  if (!mine_.count(host) && BusyLocked(host)) {
    awaited_ = &host;
    listing_done_.wait(lock, [&] { return !BusyLocked(host); });
    awaited_ = nullptr;
    SettleLocked(free_now);
  }
  if (auto node = mine_.extract(host)) return Taken(std::move(node));
  // Queued but not begun: the caller reads it now (ReadBy follows).
  if (auto k = keys_.find(host); k != keys_.end()) queue_.erase(k->second.key);
  return nullptr;
}

void Prefetcher::Discard(std::unique_ptr<Listing> listing) {
  if (workers_.empty()) return;  // no walk was read ahead: the caller's own, freed here
  dead_.listings.push_back(std::move(listing));
  if (dead_.listings.size() >= kWakeRoom) {
    Graves free_now;
    std::lock_guard lock(mutex_);
    SettleLocked(free_now);
  }
}

void Prefetcher::ReadBy(const std::string& host, const Listing& listing, bool remote) {
  std::vector<std::string> children = children_(host, listing);
  Graves free_now;  // freed after the lock
  std::lock_guard lock(mutex_);
  // Whether the walk goes on is told by the keys: those of everything taken
  // go first.
  dead_.MoveTo(free_now);
  graves_.MoveTo(free_now);
  ForgetTakenLocked(free_now);
  // Where the directory stands in the walk: a directory the walk in
  // progress was not heading for starts a new walk, and what was read
  // ahead for the old one goes.
  WalkKey key;
  if (auto k = keys_.find(host); k != keys_.end()) {
    key = k->second.key;
    keys_.erase(k);
  } else {
    ClearLocked();
  }
  if (children.empty()) return;
  // A local walk keeps to the processors: more workers only wait for the lock.
  const std::size_t working = remote ? std::max(Workers(), kRemoteWorkers) : Workers();
  if (working < working_) work_ready_.notify_all();  // those past it park
  if (working > working_) parked_.notify_all();
  working_ = working;
  for (std::size_t i = workers_.size(); i < working_; ++i) {
    workers_.emplace_back([this, i] { Work(i); });
    pthread_setname_np(workers_.back().native_handle(), "read-ahead");  // as ps and profilers show it
  }
  Staged staged;
  Stage(staged, key, children);
  QueueLocked(staged);
  if (idle_ > 0) work_ready_.notify_one();  // the program's thread takes none itself
}

std::size_t Prefetcher::ReadyForTesting() {
  std::lock_guard lock(mutex_);
  return mine_.size() + done_.size();
}

void Prefetcher::Forget() {
  std::lock_guard lock(mutex_);
  ClearLocked();
}

void Prefetcher::Work(std::size_t index) {
  Staged staged;                                          // kept: its table's buckets are made once
  std::vector<decltype(queue_)::node_type> taken, spent;  // this round's directories, the last round's
  std::vector<Done::node_type> done;                      // this round's listings
  std::unique_lock lock(mutex_);
  for (;;) {
    // Beyond what the walk in progress uses (a local walk after a remote one), parked.
    parked_.wait(lock, [&] { return stop_ || index < working_; });
    ++idle_;
    work_ready_.wait(
        lock, [&] { return stop_ || index >= working_ || (!queue_.empty() && done_.size() + busy_ + held_ < ahead_); });
    --idle_;
    if (stop_) return;
    if (index >= working_) continue;
    Graves graves;
    std::swap(graves, graves_);
    ForgetTakenLocked(graves);
    // The directories the walk will need first of all those not yet read,
    // a few a round (a worker's share of the queue), so that the lock is
    // taken once for several: taken once a directory, it kept the workers
    // waiting for each other.
    const std::size_t room = ahead_ - (done_.size() + busy_ + held_);
    const std::size_t share = std::min({kBatch, room, (queue_.size() + working_ - 1) / working_});
    std::swap(taken, spent);  // (freed after the lock)
    for (std::size_t i = 0; i < share; ++i) {
      taken.push_back(queue_.extract(queue_.begin()));
      if (const auto k = keys_.find(taken.back().mapped()); k != keys_.end()) k->second.busy = true;
      ++busy_;
    }
    const unsigned generation = generation_;
    lock.unlock();
    graves = {};
    spent.clear();
    staged.keys.clear();  // what the last round did not queue
    staged.queue.clear();
    staged.done.clear();
    done.clear();
    done.resize(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const std::string& host = taken[i].mapped();
      if (std::unique_ptr<Listing> listing = read_(host)) {
        std::vector<std::string> children = children_(host, *listing);
        Stage(staged, taken[i].key(), children);
        staged.done.emplace(host, std::move(listing));
        done[i] = staged.done.extract(staged.done.begin());  // its only node: no second hash of the path
      }
    }
    lock.lock();
    bool awaited = false;
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const std::string& host = taken[i].mapped();
      --busy_;
      if (const auto k = keys_.find(host); generation == generation_ && k != keys_.end()) {
        k->second.busy = false;
        if (done[i]) done_.insert(std::move(done[i]));
        else keys_.erase(k);  // unreadable: the walk finds that out itself
      }
      if (awaited_ && *awaited_ == host) awaited = true;
    }
    if (generation == generation_) QueueLocked(staged);
    // Only the listing the walk waits for wakes it: woken for every other
    // one it would sleep again, a system call each way.
    if (awaited) listing_done_.notify_one();
  }
}

}  // namespace plat::dos
