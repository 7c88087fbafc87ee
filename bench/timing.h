// The time of one piece of work, for the benchmarks that compare two
// kinds of work measured in the same run. <chrono> is not used: its C++20
// part does not build with the Shift-JIS execution character set.
#pragma once

#include <benchmark/benchmark.h>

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

inline double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

template <class Work>
Times Measure(Work&& work) {
  const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
  } else {
    benchmark::DoNotOptimize(work());
  }
  return {Now(CLOCK_MONOTONIC) - wall, Now(CLOCK_THREAD_CPUTIME_ID) - cpu};
}

template <class Work>
double Seconds(Work&& work) {
  return Measure(std::forward<Work>(work)).wall;
}

}  // namespace bench
