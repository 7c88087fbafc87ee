// Wall-clock time of one piece of work, for the benchmarks that compare two
// kinds of work measured in the same run. <chrono> is not used: its C++20
// part does not build with the Shift-JIS execution character set.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <type_traits>

namespace bench {

template <class Work>
double Seconds(Work&& work) {
  timespec a{}, b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
  } else {
    benchmark::DoNotOptimize(work());
  }
  clock_gettime(CLOCK_MONOTONIC, &b);
  return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
}

}  // namespace bench
