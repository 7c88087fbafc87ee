// The whole search run (RunSearch: DOS listings with 8.3 names, matching,
// insertion into the real sorted list box) over a generated tree of 200,000
// files in 20,000 directories, against a bare single-threaded readdir and
// fstatat walk matching the same pattern, against find -iname -printf and,
// when it is installed, fdfind -u -j1 -g. Prints the ratios of one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "core/platform.h"
#include "search/searchrun.h"
#include "timing.h"
#include "tree.h"
#include "win16/kernel.h"

namespace {

const char* const kPattern = "*.TXT";

const std::string& Tree() {
  static const std::string root = bench::MakeTree(200000, 20000);
  return root;
}

// The bare walk: what a search needs of each entry (its kind and size),
// read with one fstatat per entry, and the pattern matched on the host name.
long BareWalk(unsigned long long* bytes) {
  long hits = 0;
  auto match = [&](const std::string& path, const char* name, const struct stat& st) {
    if (S_ISDIR(st.st_mode) || fnmatch(kPattern, name, FNM_CASEFOLD) != 0) return;
    benchmark::DoNotOptimize((path + "/" + name).size());
    *bytes += static_cast<unsigned long long>(st.st_size);
    ++hits;
  };
  bench::BareWalk(open(Tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Tree(), match);
  return hits;
}


bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Windows {
  HWND host, list, path, count;
};

Windows MakeWindows() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "BenchHost";
  RegisterClass(&wc);
  Windows w;
  w.host = CreateWindow("BenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, HWND(), HMENU(), HINSTANCE(), nullptr);
  w.list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_EXTENDEDSEL, 0, 40, 400, 260,
                        w.host, HMENU(206), HINSTANCE(), nullptr);
  w.path = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 16, w.host, HMENU(501), HINSTANCE(), nullptr);
  w.count = CreateWindow("STATIC", "0", WS_CHILD | WS_VISIBLE, 0, 20, 100, 16, w.host, HMENU(503), HINSTANCE(), nullptr);
  return w;
}

double g_run = 0, g_fast = 0, g_bare = 0, g_find = 0, g_fd = 0;
long g_hits = 0, g_bare_hits = 0;

void WholeSearchAgainstOthers(benchmark::State& state) {
  const Windows w = MakeWindows();
  BYTE marks[26] = {};
  marks[1] = 1;  // B:
  StartDirBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 26 * 256);
  std::strcpy(static_cast<char*>(GlobalLock(StartDirBlock)) + 256, "B:\\");
  GlobalUnlock(StartDirBlock);
  const std::string find = "find '" + Tree() + "' -iname '" + kPattern + "' -printf '%s %p\\n' >/dev/null";
  const std::string fd = "fdfind -u -j1 -g '" + std::string(kPattern) + "' . '" + Tree() + "' >/dev/null";
  const bool have_fd = Installed("fdfind");
  for (auto _ : state) {
    double run = 1e9, fast = 1e9, bare = 1e9, by_find = 1e9, by_fd = 1e9;
    // Each takes its turn, five rounds, and the best time of each counts:
    // the machine's other work moves a time, not what the work needs.
    for (int round = 0; round < 5; ++round) {
      unsigned long long bytes = 0;
      bare = std::min(bare, bench::Seconds([&] {
        g_bare_hits = BareWalk(&bytes);
      }));
      SendMessage(w.list, LB_RESETCONTENT, 0, 0);
      plat::Platform::Get().ResetDosForTesting();  // nothing cached from the round before
      run = std::min(run, bench::Seconds([&] { RunSearch(w.host, w.list, kPattern, marks, w.path, w.count); }));
      g_hits = FoundCount;
      SendMessage(w.list, LB_RESETCONTENT, 0, 0);
      plat::Platform::Get().ResetDosForTesting();
      FastMode = 1;  // the same run without the path and count shown
      fast = std::min(fast, bench::Seconds([&] { RunSearch(w.host, w.list, kPattern, marks, w.path, w.count); }));
      FastMode = 0;
      by_find = std::min(by_find, bench::Seconds([&] { benchmark::DoNotOptimize(std::system(find.c_str())); }));
      if (have_fd) by_fd = std::min(by_fd, bench::Seconds([&] { benchmark::DoNotOptimize(std::system(fd.c_str())); }));
    }
    state.counters["run_s"] = run;
    state.counters["bare_s"] = bare;
    state.counters["find_s"] = by_find;
    g_run = run;
    g_fast = fast;
    g_bare = bare;
    g_find = by_find;
    g_fd = have_fd ? by_fd : 0;
  }
}

}  // namespace

BENCHMARK(WholeSearchAgainstOthers)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  setenv("TAMROD_DRIVES", ("B=" + Tree()).c_str(), 1);
  setenv("TAMROD_DISPLAY", "headless", 1);
  benchmark::Initialize(&argc, argv);
  unsigned long long bytes = 0;
  BareWalk(&bytes);  // a warm cache for all
  plat::Platform::Get().display();
  benchmark::RunSpecifiedBenchmarks();
  if (g_run > 0 && g_bare > 0) {
    std::printf("pattern %s: the search run found %ld files, the bare walk %ld\n", kPattern, g_hits, g_bare_hits);
    std::printf("search run %.3f s, bare readdir+fstatat walk %.3f s, find -printf %.3f s", g_run, g_bare, g_find);
    if (g_fd > 0) std::printf(", fdfind -j1 %.3f s", g_fd);
    std::printf(" (best of 5 each); in fast mode the search run takes %.3f s\n", g_fast);
    std::printf("ratio: search run / bare walk = %.2f (target: within 1.5)\n", g_run / g_bare);
    std::printf("ratio: search run / find = %.2f (target: below 1)\n", g_run / g_find);
    if (g_fd > 0) std::printf("ratio: search run / fdfind -j1 = %.2f\n", g_run / g_fd);
  }
  return 0;
}
