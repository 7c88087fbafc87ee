// The headless display: see headless.h.
#include "display/headless/headless.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plat {

// Simulates a desktop in memory: Inject queues events and Poll hands them out in order, while
// drags and drops are recorded for the test. A drag's release is only marked at first and Poll
// settles it, so DropFiles has to come before the next Poll. Wait runs the waiter if one is set,
// else it sleeps on a pipe that Wake writes to.
HeadlessDisplay::HeadlessDisplay(int width, int height) : width_(width), height_(height) {
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
}

HeadlessDisplay::~HeadlessDisplay() {
  for (int fd : wake_pipe_) {
    if (fd >= 0) close(fd);
  }
}

void HeadlessDisplay::Inject(InputEvent event, DWORD step) {
  // The clock moves before the event is stamped: from 1000, a step of 10 gives time 1010.
  clock_ += step;
  event.time = clock_;
  switch (event.kind) {
    case InputEvent::Kind::MouseMove: pointer_ = event.pos; break;
    case InputEvent::Kind::ButtonDown:
      pointer_ = event.pos;
      buttons_[std::min(event.button, 2)] = true;
      break;
    case InputEvent::Kind::ButtonUp:
      pointer_ = event.pos;
      buttons_[std::min(event.button, 2)] = false;
      break;
    default: break;
  }
  events_.push_back(std::move(event));
}

std::vector<ForeignWindow> HeadlessDisplay::ForeignWindowsAt(POINT p) {
  for (const ForeignWindow& f : foreign_) {
    // Right and bottom edges lie outside: a window from 0 to 10 holds x = 9 but not 10.
    if (p.x >= f.rect.left && p.x < f.rect.right && p.y >= f.rect.top && p.y < f.rect.bottom) return {f};
  }
  return {};
}

bool HeadlessDisplay::DropFiles(std::uint64_t top, OutgoingFiles files) {
  if (!over_target_ || top != over_top_) return false;
  // Cancels the pending release, or Poll would count this drop as a leave too.
  released_ = false;
  drops_.push_back({over_target_, std::move(files)});
  return true;
}

bool HeadlessDisplay::Poll(InputEvent& event) {
  // As on a desktop: a drag let go over a target without files leaves it.
  if (released_) {
    released_ = false;
    ++leaves_;
    over_top_ = over_target_ = 0;
  }
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void HeadlessDisplay::Wait() {
  if (waiter_) {
    waiter_();
    return;
  }
  // Nobody can inject: sleep until woken (the inspection signal does that).
  pollfd p{wake_pipe_[0], POLLIN, 0};
  if (wake_pipe_[0] >= 0 && poll(&p, 1, -1) > 0) {
    char buf[64];
    // Empties the non-blocking pipe, so that several Wake calls end one Wait and leftover bytes do
    // not end the next.
    while (read(wake_pipe_[0], buf, sizeof buf) > 0) {
    }
  }
}

void HeadlessDisplay::Wake() {
  if (wake_pipe_[1] >= 0) {
    const char c = 1;
    // The result can be ignored: when the pipe is full, the bytes already in it end the Wait.
    [[maybe_unused]] ssize_t n = write(wake_pipe_[1], &c, 1);
  }
}

}  // namespace plat
