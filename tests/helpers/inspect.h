// Reading a running instance from outside: its inspection dump
// (TAMROD_INSPECT), written when asked with SIGUSR1, and waiting for a
// condition instead of for a time.
#pragma once

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace testhelpers {

// Polls `done` every 20 ms for at most `ms` by the clock (a slow `done` counts too).
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  auto now = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  };
  const long long end = now() + ms;
  while (now() < end) {
    if (done()) return true;
    usleep(20000);
  }
  return done();
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The windows.json that instance `pid` writes into `dir` for this request.
// Ask only an instance that is up: before its platform starts the signal ends it.
inline std::string Inspect(pid_t pid, const std::filesystem::path& dir) {
  const std::filesystem::path json = dir / "windows.json";
  std::filesystem::remove(json);
  WaitUntil([&] {
    kill(pid, SIGUSR1);
    return std::filesystem::exists(json);
  });
  return ReadFile(json);
}

}  // namespace testhelpers
