// The instance registry (see instances.h).
#include "kernel/instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// A folder of the user's own that no one else may write into; created when
// missing. Anything else (a link, another owner, group or world write)
// is refused.
bool PrivateDir(const std::string& path) {
  // EEXIST is fine here: the checks below judge whatever already stands at the path.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat, not stat, so that a link to a folder is seen as a link and refused.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// A relative or empty value is ignored. The fallback name carries the user id, so that users
// sharing one temporary folder get separate bases.
std::string Base() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') return run;
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tamrod-" + std::to_string(geteuid());
}

// The module's folder name: its file name and a hash of its whole path.
std::string ModuleKey(const std::string& path) {
  // Each byte is mixed in by xor and multiply, wrapping at 64 bits, so that equally named
  // executables in different folders get different keys. Instances find each other only if they
  // compute the same key.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  const std::size_t slash = path.rfind('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!name.empty() && name[0] == '.') name[0] = '_';  // never a hidden folder
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return name + "-" + hex;
}

// Holds the registry's lock for a scope. A second Lock taken in the same process opens the file
// anew and would wait for the first forever, so code holding one must not call a method that takes
// its own.
class Lock {
 public:
  explicit Lock(const std::string& dir) {
    fd_ = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~Lock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_ = -1;
};

// Writes beside the target and renames over it, so a failed or short write leaves the old file
// whole. The temporary name is fixed; callers hold the Lock so that two writers never share it.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".new";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written && rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

bool Instances::Join(const std::string& module_path) {
  if (joined()) return OthersRunning();
  std::string dir = Base();
  // The path grows one level at a time because mkdir makes only the last folder of a path.
  if (!PrivateDir(dir) || !PrivateDir(dir += "/tamrod") || !PrivateDir(dir += "/" + ModuleKey(module_path)) ||
      !PrivateDir(dir + "/instances") || !PrivateDir(dir + "/classes")) {
    std::fprintf(stderr, "tamrod: the instance registry in %s cannot be used; this instance counts as the first\n",
                 dir.c_str());
    return false;
  }
  dir_ = dir;
  // Held to the end, so that registering, counting and clearing are one step: of two instances
  // starting together, the second to get the lock sees the first.
  Lock lock(dir_);
  self_name_ = std::to_string(getpid());
  // The descriptor stays open because its lock is what marks this instance as running. Without
  // O_CLOEXEC a started program would inherit it and keep the lock after this instance ended. A
  // file left by a dead process with the same pid is simply reused.
  self_ = open((dir_ + "/instances/" + self_name_).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (self_ < 0 || flock(self_, LOCK_EX | LOCK_NB) != 0) {
    if (self_ >= 0) close(self_);
    self_ = -1;
    return false;
  }
  const bool others = CountOthers() > 0;
  if (!others) {
    unlink((dir_ + "/cascade").c_str());  // a new generation opens where the first window did
    // The module's classes went with its last instance.
    if (DIR* d = opendir((dir_ + "/classes").c_str())) {
      while (const dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') unlinkat(dirfd(d), e->d_name, 0);
      }
      closedir(d);
    }
  }
  return others;
}

// Class records stay behind; the next instance to find itself alone drops them in Join.
void Instances::Leave() {
  if (!joined()) return;
  Lock lock(dir_);
  unlink((dir_ + "/instances/" + self_name_).c_str());
  close(self_);
  self_ = -1;
}

bool Instances::OthersRunning() {
  if (!joined()) return false;
  Lock lock(dir_);
  return CountOthers() > 0;
}

int Instances::CountOthers() {
  DIR* d = opendir((dir_ + "/instances").c_str());
  if (!d) return 0;
  int running = 0;
  while (const dirent* e = readdir(d)) {
    // Our own file must be skipped: the trial lock below uses a new descriptor, so it would fail
    // against self_ and count this instance as another.
    if (e->d_name[0] == '.' || self_name_ == e->d_name) continue;
    const int fd = openat(dirfd(d), e->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dirfd(d), e->d_name, 0);  // nobody holds it: that instance has ended
    } else if (errno == EWOULDBLOCK) {
      ++running;
    }
    close(fd);
  }
  closedir(d);
  return running;
}

// Two digits per byte, so "A/" gives "412f": a key with a slash still makes a plain file name.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Answers the stored number and stores its successor under one lock, so no two instances get the
// same: with no file the answer is 0 and "1" is written, which the next caller gets.
std::optional<int> Instances::NextCascade() {
  if (!joined()) return std::nullopt;
  Lock lock(dir_);
  const std::string path = dir_ + "/cascade";
  int next = 0;
  if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
    char buf[16] = {};
    if (read(fd, buf, sizeof buf - 1) > 0) next = std::atoi(buf);
    close(fd);
  }
  WriteFileAtomically(path, std::to_string(next + 1));
  return next;
}

std::string Instances::ClassPath(const std::string& key) const { return dir_ + "/classes/" + Hex(key); }

void Instances::PutClass(const std::string& key, const std::string& record) {
  if (!joined()) return;
  Lock lock(dir_);
  WriteFileAtomically(ClassPath(key), record);
}

std::optional<std::string> Instances::GetClass(const std::string& key) {
  if (!joined()) return std::nullopt;
  Lock lock(dir_);
  const int fd = open(ClassPath(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Looks every 10 ms, with the lock released while sleeping so that the other instance can write.
// The last look catches a record written during the final sleep, and makes ms = 0 look once.
std::optional<std::string> Instances::AwaitClass(const std::string& key, int ms) {
  for (int waited = 0; waited < ms && OthersRunning(); waited += 10) {
    if (auto record = GetClass(key)) return record;
    usleep(10000);
  }
  return GetClass(key);
}

void Instances::RemoveClass(const std::string& key) {
  if (!joined()) return;
  Lock lock(dir_);
  unlink(ClassPath(key).c_str());
}

// Being static, it is destroyed at normal exit, and its destructor leaves the registry.
Instances& TheInstances() {
  static Instances instances;
  return instances;
}

}  // namespace plat
