// Listings read ahead of a walk: see prefetch.h.
#include "dos/prefetch.h"

#include <algorithm>

#include "dos/dos.h"

namespace plat::dos {

Prefetcher::Prefetcher(Reader read, Children children, std::size_t ahead)
    : read_(std::move(read)), children_(std::move(children)), ahead_(ahead) {}

Prefetcher::~Prefetcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void Prefetcher::QueueFront(const std::vector<std::string>& hosts) {
  std::size_t added = 0;
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
    if (known_.insert(*it).second) {
      queue_.push_front(*it);
      ++added;
    }
  }
  // Wake only as many workers as there is new work for beyond the one the
  // caller (a worker itself, mostly) takes next: a wake-up costs more than
  // a small directory's listing.
  const std::size_t wake = std::min(added > 0 ? added - 1 : 0, idle_);
  for (std::size_t i = 0; i < wake; ++i) work_ready_.notify_one();
}

void Prefetcher::ClearLocked() {
  queue_.clear();
  done_.clear();
  known_.clear();
  ++generation_;
}

std::unique_ptr<Listing> Prefetcher::Take(const std::string& host) {
  std::unique_lock lock(mutex_);
  if (busy_.count(host)) {
    ++takers_;
    listing_done_.wait(lock, [&] { return !busy_.count(host); });
    --takers_;
  }
  if (auto it = done_.find(host); it != done_.end()) {
    const bool was_full = done_.size() + busy_.size() >= ahead_;
    std::unique_ptr<Listing> listing = std::move(it->second);
    done_.erase(it);
    known_.erase(host);  // taken: a later walk reads it anew
    if (was_full && idle_ > 0) work_ready_.notify_one();  // room for one more ahead
    return listing;
  }
  // Queued but not begun: the caller reads it now (ReadBy follows).
  if (auto it = std::find(queue_.begin(), queue_.end(), host); it != queue_.end()) queue_.erase(it);
  return nullptr;
}

void Prefetcher::ReadBy(const std::string& host, const Listing& listing) {
  const std::vector<std::string> children = children_(host, listing);
  std::lock_guard lock(mutex_);
  if (!known_.erase(host)) ClearLocked();  // not a directory the walk in progress was heading for
  if (children.empty()) return;
  if (workers_.empty()) {
    // Two keep well ahead of the walk; more only contend for the lock.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < std::min(2u, cores); ++i) workers_.emplace_back([this] { Work(); });
  }
  QueueFront(children);
  if (idle_ > 0) work_ready_.notify_one();  // the program's thread takes none itself
}

void Prefetcher::Forget() {
  std::lock_guard lock(mutex_);
  ClearLocked();
}

void Prefetcher::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_ready_.wait(lock, [&] { return stop_ || (!queue_.empty() && done_.size() + busy_.size() < ahead_); });
    --idle_;
    if (stop_) return;
    const std::string host = std::move(queue_.front());
    queue_.pop_front();
    busy_.insert(host);
    const unsigned generation = generation_;
    lock.unlock();
    std::unique_ptr<Listing> listing = read_(host);
    std::vector<std::string> children;
    if (listing) children = children_(host, *listing);
    lock.lock();
    busy_.erase(host);
    if (generation == generation_ && known_.count(host)) {
      if (listing) {
        done_[host] = std::move(listing);
        QueueFront(children);  // depth first, as the walk goes
      } else {
        known_.erase(host);  // unreadable: the walk finds that out itself
      }
    }
    if (takers_ > 0) listing_done_.notify_all();
  }
}

}  // namespace plat::dos
