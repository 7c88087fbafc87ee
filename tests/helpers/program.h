// The real program as a person starts it: an executable spawned in a folder
// of the test's choosing with the environment of the test process, read
// through its inspection dump and driven with xdotool on the display that
// $DISPLAY names.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/inspect.h"
#include "tests/helpers/xvfb.h"

extern char** environ;

namespace testhelpers {

// A text as it stands in windows.json: backslashes and quotes escaped.
inline std::string InJson(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

class Program {
 public:
  // Starts `exe` (a path, or a name found along PATH) with `args` in
  // `folder`; its dump and its standard error go to `inspect`
  // (TAMROD_INSPECT is set for it).
  Program(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& folder,
          const std::filesystem::path& inspect)
      : inspect_(inspect) {
    std::filesystem::create_directories(inspect_);
    setenv("TAMROD_INSPECT", inspect_.c_str(), 1);
    std::vector<std::string> words = {exe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, (inspect_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawnp(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() { End(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // What the program wrote on standard error so far.
  std::string Errors() const { return ReadFile(inspect_ / "stderr"); }
  // Its shown windows, once it has one (empty when none came).
  std::vector<std::string> Windows(int ms = 20000) const {
    std::vector<std::string> ids;
    std::istringstream in(VisibleWindowsOf(pid_, ms));
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
  }
  // The dump, as of now.
  std::string Dump() { return json_ = Inspect(pid_, inspect_); }
  // Waits until the dump holds `what`; json() is the last dump read.
  bool Shows(const std::string& what, int ms = 20000) {
    return WaitUntil([&] { return alive() && Dump().find(what) != std::string::npos; }, ms);
  }
  const std::string& json() const { return json_; }
  bool alive() const { return pid_ > 0 && kill(pid_, 0) == 0 && !exited_; }

  // Waits for the program to end by itself; its exit status, -1 when it did not.
  int Exited(int ms = 10000) {
    int status = -1;
    if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
    exited_ = true;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  // In an open search dialog (the keyboard in its pattern field): types
  // `pattern`, marks the drive on line `drive_line` of the drive list (line
  // 0 is every drive) from the keyboard, and runs the search; answers the
  // finished dialog. False when a step did not come.
  bool Search(const std::string& pattern, int drive_line) {
    if (!Shows("\"id\":193")) return false;
    Shell("xdotool type --delay 20 '" + pattern + "'");
    if (!Shows("\"id\":192,\"text\":\"" + pattern + "\"")) return false;
    std::string keys = "Tab";
    for (int i = 0; i < drive_line; ++i) keys += " Down";
    Shell("xdotool key --delay 40 " + keys + " space");
    if (!Shows("\"selected\":[" + std::to_string(drive_line) + "]")) return false;
    Shell("xdotool key Return");
    if (!Shows(reinterpret_cast<const char*>(u8"\"text\":\"検索終了\""), 60000)) return false;
    Shell("xdotool key Return");
    return Shows("\"text\":\"Tamrod : (" + pattern + ") (");
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  std::filesystem::path inspect_;
  std::string json_;
};

}  // namespace testhelpers
