// The time of one piece of work, for the benchmarks that compare two
// kinds of work measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <type_traits>
#include <utility>

namespace bench {

// Wall-clock time and the time this thread ran, of one piece of work. On a
// busy or virtual machine the wall clock also counts time the thread waited
// for a processor; the thread's own time does not, so two single-threaded
// pieces of work compare steadily by it.
struct Times {
  double wall = 0, cpu = 0;
};

// Seconds on the steady clock.
inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds this thread has run (the standard library has no clock for it).
inline double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

template <class Work>
Times Measure(Work&& work) {
  const double wall = Now(), cpu = ThreadCpu();
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
  } else {
    benchmark::DoNotOptimize(work());
  }
  return {Now() - wall, ThreadCpu() - cpu};
}

template <class Work>
double Seconds(Work&& work) {
  return Measure(std::forward<Work>(work)).wall;
}

}  // namespace bench
