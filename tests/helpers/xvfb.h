// A private Xvfb for tests: it picks a free display number itself and
// writes it to a pipe (-displayfd), so tests never collide on a number. And
// Shell, for the commands that drive it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace testhelpers {

class Xvfb {
 public:
  // Starts the server; display() is empty when it did not start.
  explicit Xvfb(const char* screen = "800x600x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    close(fds[1]);
    char number[16] = {};
    std::size_t got = 0;
    while (pid_ > 0 && got < sizeof number - 1) {
      const ssize_t n = read(fds[0], number + got, 1);
      if (n <= 0 || number[got] == '\n') break;
      got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    number[got] = '\0';
    if (got > 0) display_ = std::string(":") + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// What a shell command (xdotool, mostly) printed.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

}  // namespace testhelpers
