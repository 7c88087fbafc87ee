// A generated tree for the benchmarks: directories of a realistic mix of
// names (short 8.3 ones, long ones with blanks and several dots, lower and
// mixed case, a few Japanese ones), made once in the temporary directory and
// reused by later runs of the same shape.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <filesystem>
#include <random>
#include <string>

namespace bench {

inline std::string MakeTree(int files, int dirs) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("tamrod_bench_" + std::to_string(files) + "_" + std::to_string(dirs));
  if (fs::exists(root / ".complete")) return root.string();
  fs::remove_all(root);
  fs::create_directories(root);
  std::mt19937 rng(1234);
  static const char* const stems[] = {"readme",
                                      "Report",
                                      "main",
                                      "NOTES",
                                      "data",
                                      "My Document",
                                      "archive.tar",
                                      "photo_2024-01-01",
                                      "index",
                                      "setup",
                                      "\xE6\xA4\x9C\xE7\xB4\xA2",  // 検索
                                      "config",
                                      "LICENSE",
                                      "build.log",
                                      "Makefile"};
  static const char* const exts[] = {".txt", ".TXT", ".c", ".h", ".jpg", ".pdf", ".gz", "", ".md", ".json", ".EXE"};
  std::vector<fs::path> all{root};
  for (int d = 1; d < dirs; ++d) {
    const fs::path parent = all[rng() % all.size()];
    const fs::path dir = parent / ((rng() % 3 ? "dir" : "Long Folder Name ") + std::to_string(d));
    fs::create_directory(dir);
    all.push_back(dir);
  }
  for (int f = 0; f < files; ++f) {
    const fs::path& dir = all[rng() % all.size()];
    const std::string name =
        std::string(stems[rng() % std::size(stems)]) + std::to_string(f) + exts[rng() % std::size(exts)];
    const int fd = open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (rng() % 4 == 0) {
        const std::string content(rng() % 4096, 'x');
        [[maybe_unused]] auto n = write(fd, content.data(), content.size());
      }
      close(fd);
    }
  }
  close(open((root / ".complete").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  return root.string();
}

// The bare single-threaded walk the benchmarks measure against: readdir and
// one fstatat an entry, subdirectories entered after the listing. `entry`
// gets each entry's directory path, name and status. Closes `dirfd`.
template <class Entry>
void BareWalk(int dirfd, const std::string& path, Entry& entry) {
  DIR* d = fdopendir(dirfd);
  if (!d) return;
  std::vector<std::string> subdirs;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entry(path, e->d_name, st);
    if (S_ISDIR(st.st_mode)) subdirs.emplace_back(e->d_name);
  }
  for (const auto& s : subdirs) {
    const int fd = openat(dirfd, s.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) BareWalk(fd, path + "/" + s, entry);
  }
  closedir(d);
}

}  // namespace bench
