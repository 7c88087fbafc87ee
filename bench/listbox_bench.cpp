// A million LB_ADDSTRING calls into a sorted list box with redrawing off,
// against appending the same strings to a vector and sorting it once; then
// deleting the selected half of the list from the last item to the first.
// Prints the ratio of the two first timings, measured in this run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "user/controls/listitems.h"
#include "win16/user.h"

namespace {

// Built on the first call and kept for the whole run. The fixed seed gives every benchmark here
// the same lines in the same shuffled order, and each of them fetches the lines before its timed
// loop, so generating them is not measured.
const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = [] {
    std::mt19937 rng(7);
    std::vector<std::string> out;
    out.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
      out.push_back("C:\\PROJECTS\\DIR" + std::to_string(rng() % 2000) + "\\SUB" + std::to_string(rng() % 50) +
                    "\\FILE" + std::to_string(rng() % 100000) + ".TXT");
    }
    return out;
  }();
  return paths;
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Returns only the list box; its host window is reached again through GetParent, and destroying
// the host takes the list with it. The class is registered on the first call alone, since more
// than one benchmark comes through here.
HWND MakeList() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "BenchHost";
    RegisterClass(&wc);
    registered = true;
  }
  HWND host = CreateWindow("BenchHost", "", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, HINSTANCE(), nullptr);
  return CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_EXTENDEDSEL | LBS_USETABSTOPS,
                      0, 0, 300, 200, host, HMENU(206), HINSTANCE(), nullptr);
}

// Making the two windows is inside the measured time, but destroying them, with a million items to
// free, is not.
void ListBoxAddString(benchmark::State& state) {
  const auto& paths = Paths();
  for (auto _ : state) {
    HWND list = MakeList();
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& p : paths) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    benchmark::DoNotOptimize(SendMessage(list, LB_GETCOUNT, 0, 0));
    state.PauseTiming();
    DestroyWindow(GetParent(list));
    state.ResumeTiming();
  }
}

// Sorts with the list's own comparison, so both sides pay for the same kind of compare. The vector
// is freed at the end of the loop body, while the clock still runs.
void VectorAppendAndSort(benchmark::State& state) {
  const auto& paths = Paths();
  for (auto _ : state) {
    std::vector<std::string> v;
    v.reserve(paths.size());
    for (const std::string& p : paths) v.push_back(p);
    std::stable_sort(v.begin(), v.end(),
                     [](const std::string& a, const std::string& b) { return plat::ListItems::Compare(a, b) < 0; });
    benchmark::DoNotOptimize(v.data());
  }
}

void DeleteSelectedHalf(benchmark::State& state) {
  const auto& paths = Paths();
  for (auto _ : state) {
    state.PauseTiming();
    HWND list = MakeList();
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& p : paths) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
    // Selects the even indexes 0, 2, ... 999998, which makes 500,000 items spread over the whole
    // list rather than one block.
    for (int i = 0; i < 1000000; i += 2) SendMessage(list, LB_SETSEL, TRUE, i);
    state.ResumeTiming();
    std::vector<int> sel(static_cast<std::size_t>(SendMessage(list, LB_GETSELCOUNT, 0, 0)));
    SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(sel.size()), reinterpret_cast<LPARAM>(sel.data()));
    // Going from the highest index down keeps the indexes still to come valid. With 0, 2 and 4
    // selected, deleting 0 first would move item 2 to index 1, and the next delete would hit what
    // was item 3.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
      SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    state.PauseTiming();
    DestroyWindow(GetParent(list));
    state.ResumeTiming();
  }
}

// Keeps each benchmark's time so that the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Keyed by the bare function name, because Iterations(1) adds a suffix to the full benchmark
    // name and the lookups in main would miss it. The division gives seconds only as long as every
    // benchmark is registered with kMillisecond.
    for (const Run& r : runs) seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e3;  // milliseconds
  }
  std::map<std::string, double> seconds;
};

// Heap bytes an item of a million costs, the items added in sorted order
// (as a search adds them) or in the order they come.
double BytesPerItem(bool sorted) {
  std::vector<std::string> lines = Paths();
  if (sorted) std::sort(lines.begin(), lines.end());
  // Read after the copy and its sort, so the strings in lines are in both readings and cancel out.
  const std::size_t before = mallinfo2().uordblks;
  {
    plat::ListItems items;
    for (const std::string& l : lines) items.Insert(items.UpperBound(l), l, 0);
    // Must be read while items is still alive; after the inner scope its memory would be gone from
    // the count.
    const std::size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / static_cast<double>(lines.size());
  }
}

}  // namespace

BENCHMARK(ListBoxAddString)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(VectorAppendAndSort)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DeleteSelectedHalf)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark left out by a command-line filter has no entry, so the lookup yields 0 and the
  // test below skips the division.
  const double list = reporter.seconds["ListBoxAddString"];
  const double vec = reporter.seconds["VectorAppendAndSort"];
  if (list > 0 && vec > 0) {
    std::printf("ratio: 1,000,000 sorted LB_ADDSTRING / vector append and sort = %.2f (target: within 3)\n",
                list / vec);
  }
  std::printf("deleting 500,000 selected of 1,000,000: %.2f s\n", reporter.seconds["DeleteSelectedHalf"]);
  std::size_t length = 0;
  for (const std::string& p : Paths()) length += p.size();
  std::printf(
      "memory: %.0f bytes an item added in sorted order, %.0f in the order they come (lines of %.0f bytes;"
      " target: at most 60 for a 38-byte line)\n",
      BytesPerItem(true), BytesPerItem(false), static_cast<double>(length) / static_cast<double>(Paths().size()));
  return 0;
}
