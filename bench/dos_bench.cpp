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
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/platform.h"
#include "tree.h"
#include "win16/dos.h"

namespace {

const std::string& Tree() {
  static const std::string root = bench::MakeTree(200000, 20000);
  return root;
}

long BareWalk(int dirfd) {
  long n = 0;
  DIR* d = fdopendir(dirfd);
  if (!d) return 0;
  std::vector<std::string> subdirs;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++n;
    if (S_ISDIR(st.st_mode)) subdirs.push_back(e->d_name);
  }
  for (const auto& s : subdirs) {
    const int fd = openat(dirfd, s.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) n += BareWalk(fd);
  }
  closedir(d);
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
    if (f.attrib == _A_SUBDIR) subdirs.push_back(f.name);
  }
  for (const auto& s : subdirs) n += DosWalk(dir + "\\" + s);
  return n;
}

void BareReaddirFstatat(benchmark::State& state) {
  for (auto _ : state) {
    const long n = BareWalk(open(Tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    state.counters["entries"] = static_cast<double>(n);
  }
}

void DosFindWithChdir(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    plat::Platform::Get().ResetDosForTesting();  // nothing cached from the run before
    state.ResumeTiming();
    const long n = DosWalk("B:\\");
    state.counters["entries"] = static_cast<double>(n);
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e3;
  }
  std::map<std::string, double> seconds;
};

}  // namespace

BENCHMARK(BareReaddirFstatat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DosFindWithChdir)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  setenv("TAMROD_DRIVES", ("B=" + Tree()).c_str(), 1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  BareWalk(open(Tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));  // a warm cache for both
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.seconds["BareReaddirFstatat"], dos = reporter.seconds["DosFindWithChdir"];
  if (bare > 0 && dos > 0) std::printf("ratio: DOS listing walk / bare readdir+fstatat walk = %.2f (target: within 1.3)\n", dos / bare);
  return 0;
}
