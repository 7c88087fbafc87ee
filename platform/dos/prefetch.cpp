// Listings read ahead of a walk: see prefetch.h.
#include "dos/prefetch.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "dos/dos.h"

namespace plat::dos {

namespace {

// One worker for each processor this process may run on (sched_getaffinity:
// a container or taskset may allow fewer than the machine has). The
// program's thread mostly waits for them, so it is not counted: a
// 1M-entry search on 2 processors took 2.9-3.3 s with two workers and
// 5.6-7.6 s with one, on 4 processors 1.7-2.0 s with four and 2.1-2.2 s
// with three; on 15 processors 14 and 15 were alike.
unsigned Workers() {
  cpu_set_t set;
  const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
  return static_cast<unsigned>(std::max(cpus, 1));
}

// The hash a finished listing is handed over by: the worker's and the
// walk's side must make it alike.
std::size_t PathHash(std::string_view host) { return std::hash<std::string_view>{}(host); }

// How much room ahead of the walk wakes the waiting workers, and how many
// dead the program's thread hands over at once.
constexpr std::size_t kWakeRoom = 64;

// The most directories a worker takes a round: locally as many as there
// are workers, from four to sixteen. More workers wait for each other at
// the lock, and a worker holding many keeps the walk waiting for the last
// of them. Measured on a 1M-entry tree with 15 workers, against four:
// eight 0.95x, sixteen 0.88x, thirty-two 0.94x; with 2, sixteen 1.05x.
// A remote walk's workers wait for their answers, not for the lock: four.
std::size_t Batch(std::size_t workers, bool remote) { return remote ? 4 : std::clamp<std::size_t>(workers, 4, 16); }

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
  {
    std::lock_guard hold(room_mutex_);
    stopping_ = true;
  }
  room_ready_.notify_all();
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
  queued_.store(queue_.size(), std::memory_order_relaxed);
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
  queued_.store(0, std::memory_order_relaxed);
  ready_.fetch_sub(mine_.size() + taken_since_room_);
  taken_since_room_ = 0;
  mine_.clear();  // (the lock's holder is the program's thread; what the boxes hold is dropped as collected)
  keys_.clear();
  ++generation_;
  MadeRoom();
}

void Prefetcher::Collect() {
  for (auto& box : boxes_) {
    {
      std::lock_guard hold(box->mutex);
      if (box->finished.empty()) continue;
      std::swap(box->finished, collected_);
    }
    for (Finished& f : collected_) {
      // Read for an older walk, or (a chance of one in billions) of a path
      // whose hash another's has: dropped, and read by the walk itself.
      if (f.generation != generation_ || !mine_.try_emplace(f.hash, std::move(f.listing)).second) {
        ready_.fetch_sub(1);
        dead_.push_back(std::move(f.listing));
      }
    }
    collected_.clear();
  }
}

void Prefetcher::Bury() {
  if (queued_.load(std::memory_order_relaxed) == 0 || boxes_.empty()) {
    dead_ = Dead();  // no worker comes by to free them
    return;
  }
  Box& box = *boxes_[next_grave_++ % boxes_.size()];
  std::lock_guard hold(box.mutex);
  for (auto& l : dead_) box.graves.push_back(std::move(l));
  dead_.clear();
}

bool Prefetcher::Room() const { return ready_.load() + busy_.load() < ahead_; }

void Prefetcher::WaitForRoom() {
  std::unique_lock hold(room_mutex_);
  ++room_waiters_;
  room_ready_.wait(hold, [&] { return stopping_ || Room(); });
  --room_waiters_;
}

void Prefetcher::MadeRoom() {
  // One waiter is woken, and it wakes the next once it has taken its
  // share and room is left: woken all at once, fifteen of them cost the
  // program's thread 6% of a search in the wake-up alone. (A worker counts
  // itself before it looks for room: seen as none here, it sees the room
  // made.)
  if (room_waiters_.load() == 0) return;
  { std::lock_guard hold(room_mutex_); }
  room_ready_.notify_one();
}

std::unique_ptr<Listing> Prefetcher::TakeMine(std::size_t hash, const std::string& host) {
  const auto it = mine_.find(hash);
  if (it == mine_.end() || it->second->dir() != host) return nullptr;
  std::unique_ptr<Listing> listing = std::move(it->second);
  mine_.erase(it);
  if (++taken_since_room_ >= kWakeRoom) GiveRoom();
  return listing;
}

void Prefetcher::GiveRoom() {
  // Counted and made known once for a batch of takes: the count is the
  // workers' too, and changed for every listing taken its cache line went
  // back and forth each time. The workers are woken once there is room
  // for a batch (a wake-up costs more than a small directory's listing),
  // and never through the lock they share.
  ready_.fetch_sub(taken_since_room_);
  taken_since_room_ = 0;
  MadeRoom();
}

std::unique_ptr<Listing> Prefetcher::Take(const std::string& host) {
  const std::size_t hash = PathHash(host);
  // Most listings are had without the shared lock: each collection moves
  // over all that were finished.
  if (auto listing = TakeMine(hash, host)) return listing;
  Collect();
  if (auto listing = TakeMine(hash, host)) return listing;
  GiveRoom();  // the walk caught up with the workers: all the room it made is theirs
  std::unique_lock lock(mutex_);
  // Finished since, or being read: a worker puts a listing in its box
  // when it says so under this lock.
  Collect();
  std::unique_ptr<Listing> listing = TakeMine(hash, host);
  if (!listing && BusyLocked(host)) {
    awaited_ = &host;
    listing_done_.wait(lock, [&] { return !BusyLocked(host); });
    awaited_ = nullptr;
    Collect();
    listing = TakeMine(hash, host);
  }
  if (listing) return listing;
  // Queued but not begun: the caller reads it now (ReadBy follows).
  if (auto k = keys_.find(host); k != keys_.end()) {
    queue_.erase(k->second.key);
    queued_.store(queue_.size(), std::memory_order_relaxed);
  }
  return nullptr;
}

void Prefetcher::Discard(std::unique_ptr<Listing> listing) {
  if (workers_.empty()) return;  // no walk was read ahead: the caller's own, freed here
  dead_.push_back(std::move(listing));
  if (dead_.size() >= kWakeRoom) Bury();
}

void Prefetcher::ReadBy(const std::string& host, const Listing& listing, bool remote) {
  std::vector<std::string> children = children_(host, listing);
  std::lock_guard lock(mutex_);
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
  remote_ = remote;
  for (std::size_t i = workers_.size(); i < working_; ++i) {
    boxes_.push_back(std::make_unique<Box>());
    workers_.emplace_back([this, i, box = boxes_.back().get()] { Work(i, *box); });
    pthread_setname_np(workers_.back().native_handle(), "read-ahead");  // as ps and profilers show it
  }
  Staged staged;
  Stage(staged, key, children);
  QueueLocked(staged);
  if (idle_ > 0) work_ready_.notify_one();  // the program's thread takes none itself
}

std::size_t Prefetcher::ReadyForTesting() {
  Collect();
  return mine_.size();
}

void Prefetcher::Forget() {
  std::lock_guard lock(mutex_);
  ClearLocked();
}

void Prefetcher::Work(std::size_t index, Box& box) {
  Staged staged;                                          // kept: its table's buckets are made once
  std::vector<decltype(queue_)::node_type> taken, spent;  // this round's directories, the last round's
  std::vector<Finished> done;                             // this round's listings
  Dead graves;                                            // what the program's thread left to free
  std::vector<decltype(keys_)::node_type> finished;       // the keys of this round's directories
  std::unique_lock lock(mutex_);
  for (;;) {
    // Beyond what the walk in progress uses (a local walk after a remote one), parked.
    parked_.wait(lock, [&] { return stop_ || index < working_; });
    ++idle_;
    work_ready_.wait(lock, [&] { return stop_ || index >= working_ || !queue_.empty(); });
    --idle_;
    if (stop_) return;
    if (index >= working_) continue;
    const std::size_t used = ready_.load() + busy_.load();
    if (used >= ahead_) {  // no room: waited for apart from the lock
      lock.unlock();
      WaitForRoom();
      lock.lock();
      continue;
    }
    {
      std::lock_guard hold(box.mutex);
      std::swap(box.graves, graves);  // (freed after the lock)
    }
    // The directories the walk will need first of all those not yet read,
    // a few a round (a worker's share of the queue), so that the lock is
    // taken once for several: taken once a directory, it kept the workers
    // waiting for each other.
    const std::size_t share =
        std::min({Batch(working_, remote_), ahead_ - used, (queue_.size() + working_ - 1) / working_});
    std::swap(taken, spent);  // (freed after the lock)
    for (std::size_t i = 0; i < share; ++i) {
      taken.push_back(queue_.extract(queue_.begin()));
      if (const auto k = keys_.find(taken.back().mapped()); k != keys_.end()) k->second.busy = true;
      ++busy_;
    }
    queued_.store(queue_.size(), std::memory_order_relaxed);
    const unsigned generation = generation_;
    const bool room_left = Room() && !queue_.empty();
    lock.unlock();
    if (room_left) MadeRoom();  // the next waiting worker goes on
    graves = Dead();
    finished.clear();
    spent.clear();
    staged.keys.clear();  // what the last round did not queue
    staged.queue.clear();
    done.clear();
    for (const auto& node : taken) {
      const std::string& host = node.mapped();
      if (std::unique_ptr<Listing> listing = read_(host)) {
        std::vector<std::string> children = children_(host, *listing);
        Stage(staged, node.key(), children);
        done.push_back(Finished{PathHash(host), generation, std::move(listing)});
      }
    }
    lock.lock();
    bool awaited = false;
    for (const auto& node : taken) {
      const std::string& host = node.mapped();
      --busy_;
      // Read (or found unreadable, which the walk finds out itself): its key
      // goes now, so that a walk that reads it again later starts anew.
      if (const auto k = keys_.find(host); generation == generation_ && k != keys_.end()) {
        finished.push_back(keys_.extract(k));
      }
      if (awaited_ && *awaited_ == host) awaited = true;
    }
    if (generation == generation_) QueueLocked(staged);
    // Into the box with the lock held and after the children were queued:
    // the program's thread, which collects without it, takes a listing
    // only once the walk can find the directories below it.
    {
      std::lock_guard hold(box.mutex);
      for (Finished& f : done) {
        box.finished.push_back(std::move(f));
        ready_.fetch_add(1);
      }
    }
    // Only the listing the walk waits for wakes it: woken for every other
    // one it would sleep again, a system call each way.
    if (awaited) listing_done_.notify_one();
  }
}

}  // namespace plat::dos
