// The whole search run (RunSearch: DOS listings with 8.3 names, matching,
// insertion into the real sorted list box, the path and count shown) over
// generated trees, against the tools a user would pick instead, in paired
// rounds on the same warm tree: find -iname -printf, fdfind with all its
// threads and with one, a bare single-threaded readdir and fstatat walk, and
// a bare parallel walk with as many threads as the program reads ahead with
// that stats only folders and matches (what the disk allows at the least).
// Prints the median of the ratios of each pair, the processors this process
// may use, and the memory the run keeps.
//   search_bench [-p N]     trees of 300k and 1M entries, *.TXT and *.LZH;
//                           -p: on the first N processors allowed, the
//                           tools it runs too (as taskset would)
//   search_bench shapes     100k photos, 100k Japanese names, 100k folders
//                           in one folder, 36k files at depth 60
//   search_bench run TREE [PATTERN]   one run alone, for a profiler
// BENCH_ROUNDS sets the number of rounds (default 5).
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "dos/dos.h"
#include "search/searchrun.h"
#include "timing.h"
#include "tree.h"
#include "user/user.h"
#include "win16/kernel.h"

namespace {

namespace fs = std::filesystem;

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
  w.count =
      CreateWindow("STATIC", "0", WS_CHILD | WS_VISIBLE, 0, 20, 100, 16, w.host, HMENU(503), HINSTANCE(), nullptr);
  return w;
}

long BareWalk(const std::string& tree, const char* pattern) {
  long hits = 0;
  auto match = [&](const std::string& path, const char* name, const struct stat& st) {
    if (S_ISDIR(st.st_mode) || fnmatch(pattern, name, FNM_CASEFOLD) != 0) return;
    benchmark::DoNotOptimize((path + "/" + name).size());
    ++hits;
  };
  bench::BareWalk(open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), tree, match);
  return hits;
}

// The bare parallel walk: `threads` threads take folders from one queue,
// read them with getdents (readdir), stat each folder and each match.
long ParallelWalk(const std::string& tree, const char* pattern, int threads) {
  std::mutex mutex;
  std::condition_variable more;
  std::vector<std::string> queue{tree};
  int busy = 0;
  std::atomic<long> hits{0};
  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      more.wait(lock, [&] { return !queue.empty() || busy == 0; });
      if (queue.empty()) return;
      const std::string dir = std::move(queue.back());
      queue.pop_back();
      ++busy;
      lock.unlock();
      std::vector<std::string> subdirs;
      if (DIR* d = opendir(dir.c_str())) {
        const int fd = dirfd(d);
        while (dirent* e = readdir(d)) {
          if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
          struct stat st;
          if (e->d_type == DT_DIR) {
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) subdirs.push_back(dir + "/" + e->d_name);
          } else if (fnmatch(pattern, e->d_name, FNM_CASEFOLD) == 0 &&
                     fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            benchmark::DoNotOptimize((dir + "/" + e->d_name).size());
            ++hits;
          }
        }
        closedir(d);
      }
      lock.lock();
      --busy;
      for (std::string& s : subdirs) queue.push_back(std::move(s));
      more.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  return hits;
}

long Lines(const std::string& command) {
  long n = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    for (int c; (c = std::fgetc(p)) != EOF;) n += c == '\n';
    pclose(p);
  }
  return n;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

int Processors() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// One tree and pattern: paired rounds of the run against each other tool.
void Compare(const Windows& w, const std::string& label, const std::string& tree, const char* pattern) {
  setenv("TAMROD_DRIVES", ("B=" + tree).c_str(), 1);
  plat::dos::ResetDosForTesting();
  BYTE marks[26] = {};
  marks[1] = 1;  // B:
  if (!StartDirBlock) StartDirBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 26 * 256);
  std::strcpy(static_cast<char*>(GlobalLock(StartDirBlock)) + 256, "B:\\");
  GlobalUnlock(StartDirBlock);
  const std::string q = "'" + tree + "'", p = std::string("'") + pattern + "'";
  const std::string find = "find " + q + " -iname " + p + " -printf '%s %p\\n'";
  const std::string fd = "fdfind -u -i -g " + p + " " + q, fd1 = "fdfind -u -i -j1 -g " + p + " " + q;
  const bool have_fd = std::system("command -v fdfind >/dev/null 2>&1") == 0;
  const int rounds = std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 5;
  BareWalk(tree, pattern);  // warm for all
  std::vector<double> r_find, r_fd, r_fd1, r_bare, r_par, runs;
  const int threads = Processors();
  long hits = 0, find_hits = 0, fd_hits = 0;
  long kept_kb = 0;
  for (int round = 0; round < rounds; ++round) {
    SendMessage(w.list, LB_RESETCONTENT, 0, 0);
    plat::dos::ResetDosForTesting();  // nothing cached from the round before
    const double run = bench::Seconds([&] { RunSearch(w.host, w.list, pattern, marks, w.path, w.count); });
    kept_kb = static_cast<long>(plat::dos::TheDos().kept_bytes() / 1024);
    hits = FoundCount;
    runs.push_back(run);
    const double t_find = bench::Seconds([&] { find_hits = Lines(find); });
    r_find.push_back(run / t_find);
    if (have_fd) {
      r_fd.push_back(run / bench::Seconds([&] { fd_hits = Lines(fd); }));
      r_fd1.push_back(run / bench::Seconds([&] { Lines(fd1); }));
    }
    r_bare.push_back(run / bench::Seconds([&] { BareWalk(tree, pattern); }));
    r_par.push_back(run / bench::Seconds([&] { ParallelWalk(tree, pattern, threads); }));
  }
  std::printf(
      "%-28s %-6s hits %ld (find %ld, fd %ld)  run %.3f s  /find %.2f  /fd %.2f  /fd-j1 %.2f  /bare %.2f"
      "  /bare-%d-threads %.2f  listings kept %ld MB, resident %ld MB\n",
      label.c_str(), pattern, hits, find_hits, fd_hits, Median(runs), Median(r_find), Median(r_fd), Median(r_fd1),
      Median(r_bare), threads, Median(r_par), kept_kb / 1024, ResidentKb() / 1024);
  std::fflush(stdout);
}

// A folder of `n` files named by `name` (i -> host name), made once.
std::string Flat(const std::string& what, int n, std::string (*name)(int), bool folders) {
  const fs::path root = fs::temp_directory_path() / ("tamrod_bench_" + what);
  if (fs::exists(root / ".complete")) return root.string();
  fs::remove_all(root);
  fs::create_directories(root / "in");
  const int dir = open((root / "in").c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < n; ++i) {
    const std::string host = name(i);
    if (folders) mkdirat(dir, host.c_str(), 0755);
    else close(openat(dir, host.c_str(), O_WRONLY | O_CREAT, 0644));
  }
  close(dir);
  close(open((root / ".complete").c_str(), O_CREAT | O_WRONLY, 0644));
  return root.string();
}

std::string Deep(int depth, int files) {
  // Short folder names, so that the deepest DOS path stays within 255 bytes.
  const fs::path root = fs::temp_directory_path() / ("tamrod_bench_depth" + std::to_string(depth));
  if (fs::exists(root / ".complete")) return root.string();
  fs::remove_all(root);
  fs::path dir = root;
  for (int d = 0; d < depth; ++d) {
    dir /= "L" + std::to_string(d);
    fs::create_directories(dir);
    for (int f = 0; f < files / depth; ++f)
      close(open((dir / ("f" + std::to_string(f) + ".txt")).c_str(), O_CREAT | O_WRONLY, 0644));
  }
  close(open((root / ".complete").c_str(), O_CREAT | O_WRONLY, 0644));
  return root.string();
}

}  // namespace

// Keeps this process, and what it starts, to the first `n` processors it may use.
void UseProcessors(int n) {
  cpu_set_t allowed, use;
  CPU_ZERO(&use);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &use);
      ++taken;
    }
  }
  sched_setaffinity(0, sizeof use, &use);
}

// A tree the search can walk as drive B:, or the reason it cannot (a search
// of a drive that is not there would stop at a message box nobody answers).
bool UsableTree(const std::string& tree) {
  std::string error;
  const auto map = plat::dos::ParseDriveMap("B=" + tree, error);
  if (!map || map->empty()) {
    std::fprintf(stderr, "search_bench: %s\n", error.c_str());
    return false;
  }
  setenv("TAMROD_DRIVES", ("B=" + tree).c_str(), 1);
  plat::dos::ResetDosForTesting();
  if (GetDriveType(1) < 2) {
    std::fprintf(stderr, "search_bench: %s is not a folder this user can read\n", tree.c_str());
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  setenv("TAMROD_DISPLAY", "headless", 1);
  if (argc > 2 && std::strcmp(argv[1], "-p") == 0) {
    UseProcessors(std::max(1, std::atoi(argv[2])));
    argc -= 2;
    argv += 2;
  }
  plat::TheDisplay();
  const Windows w = MakeWindows();
  std::printf("processors this process may use: %d\n", Processors());
  if (argc > 2 && std::strcmp(argv[1], "run") == 0) {
    // One search run alone, for a profiler: search_bench run TREE [PATTERN]
    if (!UsableTree(argv[2])) return 2;
    BYTE marks[26] = {};
    marks[1] = 1;
    StartDirBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 26 * 256);
    std::strcpy(static_cast<char*>(GlobalLock(StartDirBlock)) + 256, "B:\\");
    GlobalUnlock(StartDirBlock);
    const bench::Times t =
        bench::Measure([&] { RunSearch(w.host, w.list, argc > 3 ? argv[3] : "*.TXT", marks, w.path, w.count); });
    // The program's thread's own time against the whole: near 1, it bounds
    // the walk; well below, it waits for the read-ahead.
    std::printf("one run: %.3f s, %ld hits, the program's thread busy %.3f s\n", t.wall, static_cast<long>(FoundCount),
                t.cpu);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "shapes") == 0) {
    Compare(w, "100k photos in one folder",
            Flat(
                "photos", 100000, [](int i) { return "IMG_20240101_" + std::to_string(100000 + i) + ".jpg"; }, false),
            "*.JPG");
    Compare(w, "100k Japanese names",
            Flat(
                "japanese", 100000,
                [](int i) {
                  return "\xE8\xA1\xA8\xE8\xA8\x88\xE7\xAE\x97\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB" +
                         std::to_string(i) + ".txt";
                },
                false),
            "*.TXT");
    Compare(w, "100k folders in one folder",
            Flat(
                "folders", 100000, [](int i) { return "folder" + std::to_string(i); }, true),
            "*.TXT");
    Compare(w, "36k files at depth 60", Deep(60, 36000), "*.TXT");
  } else {
    for (const auto& [label, tree] :
         {std::pair<std::string, std::string>{"300k entries", bench::MakeTree(270000, 27000)},
          {"1M entries", bench::MakeTree(900000, 90000)}}) {
      for (const char* pattern : {"*.TXT", "*.LZH"}) Compare(w, label, tree, pattern);
    }
  }
  std::printf("peak resident memory of the whole benchmark: %ld MB\n", [] {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    }
    return 0L;
  }());
  return 0;
}
