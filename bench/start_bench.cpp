// From the start of the program to its first painted main window, on the
// headless display: the program runs until it first waits for input, by
// which time the window is shown and painted. Each start is a process of
// its own (the program's globals start fresh), timed from the spawn to the
// answer of the inspection signal, which comes at that first wait (polled
// every 0.2 ms, so the figure errs on the long side).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "timing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Seconds from the spawn of `exe` until it has answered the inspection
// signal once (at its first wait), then it is stopped.
double TimeToFirstWait(const std::string& exe, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> env = {"TAMROD_DISPLAY=headless", "TAMROD_INSPECT=" + dir.string(),
                                  "XDG_RUNTIME_DIR=" + dir.string()};
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("TAMROD_", 0) && s.rfind("XDG_RUNTIME_DIR=", 0)) env.push_back(s);
  }
  std::vector<char*> envp;
  envp.reserve(env.size());
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string path = exe;
  char* argv[] = {path.data(), nullptr};
  const double start = bench::Now();
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return 0;
  // The signal is caught from the platform's first use on; until the
  // registry shows the instance, the process may not have got that far.
  const fs::path json = dir / "windows.json";
  double done = 0;
  for (int i = 0; i < 20000 && done == 0; ++i) {
    std::error_code ec;
    bool joined = false;
    for (auto it = fs::recursive_directory_iterator(dir / "tamrod", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().parent_path().filename() == "instances") joined = true;
    }
    if (joined) kill(pid, SIGUSR1);
    usleep(200);
    if (fs::exists(json)) done = bench::Now();
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return done > 0 ? done - start : 0;
}

double g_start = 0;

void StartToFirstPaintedWindow(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("tamrod_start_bench_" + std::to_string(getpid()));
  for (auto _ : state) {
    double best = 1e9;
    for (int round = 0; round < 10; ++round) best = std::min(best, TimeToFirstWait(TAMROD_EXE, dir));
    state.counters["start_ms"] = best * 1000;
    g_start = best;
  }
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(StartToFirstPaintedWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_start > 0) {
    std::printf("start to the first painted main window (best of 10, spawn included): %.1f ms\n", g_start * 1000);
    std::printf("ratio: start / 100 ms target = %.2f (target: below 1)\n", g_start / 0.1);
  }
  return 0;
}
