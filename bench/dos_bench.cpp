// Listing every directory of a generated tree of 200,000 files through
// _dos_findfirst and _dos_findnext with a change of directory per directory,
// as a recursive search does, against a bare single-threaded readdir and
// fstatat walk of the same tree. Prints the ratio measured in this run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "timing.h"
#include "tree.h"
#include "win16/dos.h"

namespace {

const std::string& Tree() {
  static const std::string root = bench::MakeTree(200000, 20000);
  return root;
}

long BareWalk() {
  long n = 0;
  auto count = [&](const std::string&, const char*, const struct stat&) { ++n; };
  bench::BareWalk(open(Tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Tree(), count);
  return n;
}

long DosWalk(const std::string& dir) {
  if (_chdir(dir.c_str()) != 0) return 0;
  long n = 0;
  std::vector<std::string> subdirs;
  find_t f;
  for (unsigned r = _dos_findfirst("*.*", 0x17, &f); r == 0; r = _dos_findnext(&f)) {
    if (f.name[0] == '.' && (f.name[1] == 0 || (f.name[1] == '.' && f.name[2] == 0))) continue;
    ++n;
    if (f.attrib == _A_SUBDIR) subdirs.emplace_back(f.name);
  }
  for (const auto& s : subdirs) n += DosWalk(dir + "\\" + s);
  return n;
}

// The two walks take turns, five rounds, and the best time of each counts:
// the machine's other work moves either walk's time, not what each needs.
double g_bare = 0, g_dos = 0;

void AlternatingWalks(benchmark::State& state) {
  for (auto _ : state) {
    double bare = 1e9, dos = 1e9;
    for (int round = 0; round < 5; ++round) {
      bare = std::min(bare, bench::Seconds([] { return BareWalk(); }));
      plat::dos::ResetDosForTesting();  // nothing cached from the round before
      dos = std::min(dos, bench::Seconds([] { return DosWalk("B:\\"); }));
    }
    state.counters["bare_s"] = bare;
    state.counters["dos_s"] = dos;
    g_bare = bare;
    g_dos = dos;
  }
}

}  // namespace

BENCHMARK(AlternatingWalks)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  setenv("TAMROD_DRIVES", ("B=" + Tree()).c_str(), 1);
  benchmark::Initialize(&argc, argv);
  BareWalk();  // a warm cache for both
  benchmark::RunSpecifiedBenchmarks();
  if (g_bare > 0 && g_dos > 0) {
    std::printf("bare readdir+fstatat walk %.3f s, DOS listing walk %.3f s (best of 5 each)\n", g_bare, g_dos);
    std::printf("ratio: DOS listing walk / bare walk = %.2f (target: within 1.3)\n", g_dos / g_bare);
  }
  return 0;
}
