// Reading a running instance from outside: its inspection dump
// (TAMROD_INSPECT), written when asked with SIGUSR1, and waiting for a
// condition instead of for a time.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace testhelpers {

// Polls `done` every 20 ms for at most `ms`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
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
