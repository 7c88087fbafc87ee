// Re-sorting a result list of a million lines (SortResultList: every line
// rewritten into the other form through the temporary file and added back
// to the sorted list box), against sorting the same lines once in memory.
// The design's bound is seconds at most.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "listfile/sort.h"
#include "user/user.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;

// The same n always gives the same lines, scattered over the folders instead of in sorted order.
// Lines repeat every 300,000: i = 1 and i = 300001 both give C:\DIR2919\SUB031\FILE00001.TXT, so a
// million lines hold equal ones too.
std::vector<std::string> Paths(int n) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    char path[96];
    // The LL matters: 7919 times 999,999 is about 7.9 billion, beyond a 32-bit int.
    std::snprintf(path, sizeof path, "C:\\DIR%04d\\SUB%03d\\FILE%05d.%s", static_cast<int>(i * 7919LL % 5000),
                  (i * 31) % 1000, i % 100000, i % 3 ? "TXT" : "DOC");
    paths.emplace_back(path);
  }
  return paths;
}

// Kept outside the benchmark so that main can print them after the run.
bench::Times g_to_name, g_to_path, g_memory;

void ResortAMillionLines(benchmark::State& state) {
  const std::vector<std::string> paths =
      Paths(std::getenv("SORT_LINES") ? std::atoi(std::getenv("SORT_LINES")) : 1000000);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "BenchHost";
  RegisterClass(&wc);
  MainWindow = CreateWindow("BenchHost", "", WS_POPUP, 0, 0, 400, 300, HWND(), LoadMenu(HINSTANCE(), "Tamrod"),
                            HINSTANCE(), nullptr);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_EXTENDEDSEL, 0, 46, 400,
                           250, MainWindow, HMENU(206), HINSTANCE(), nullptr);
  // SortResultList is passed the main window and a number but no list handle, so this entry and
  // MainWindow are set before the first call.
  ChildControlTable[6].window = list;
  for (auto _ : state) {
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& p : paths) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    // The lines go in as full paths, so the change to name order comes first and the second call
    // turns that result back. Filling the list is outside all three measurements.
    g_to_name = bench::Measure([&] { SortResultList(MainWindow, 2); });
    g_to_path = bench::Measure([&] { SortResultList(MainWindow, 1); });
    // The copy is made before the clock starts, and paths itself stays unsorted.
    std::vector<std::string> copy = paths;
    g_memory = bench::Measure([&] { std::stable_sort(copy.begin(), copy.end()); });
    state.counters["to_name_s"] = g_to_name.wall;
    state.counters["to_path_s"] = g_to_path.wall;
  }
}

}  // namespace

// One iteration only: the loop body never empties the list, so another pass would add the lines to
// those already there.
BENCHMARK(ResortAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The settings go into the environment before the first call into the platform layer. The process
// id in the folder's name keeps two runs at once from sharing, and later deleting, each other's
// files.
int main(int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path() / ("tamrod_sort_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("TAMROD_DRIVES", ("C=" + dir.string()).c_str(), 1);
  setenv("TAMROD_TEMP", dir.c_str(), 1);
  setenv("TAMROD_DISPLAY", "headless", 1);
  plat::TheDisplay();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(dir);
  // Stays zero when a filter skipped the benchmark, and then there is nothing to print or divide.
  if (g_to_name.wall > 0) {
    std::printf("a million lines: to name order %.2f s, back to path order %.2f s; one in-memory sort %.2f s\n",
                g_to_name.wall, g_to_path.wall, g_memory.wall);
    std::printf("ratio: re-sort / in-memory sort = %.1f and %.1f (bound: seconds at most)\n",
                g_to_name.wall / g_memory.wall, g_to_path.wall / g_memory.wall);
    // The thread's own time leaves out waiting, such as for the disk, so these ratios compare the
    // work done rather than the time passed.
    std::printf("by the thread's own time: %.2f s and %.2f s against %.2f s, ratio %.2f and %.2f\n", g_to_name.cpu,
                g_to_path.cpu, g_memory.cpu, g_to_name.cpu / g_memory.cpu, g_to_path.cpu / g_memory.cpu);
  }
  return 0;
}
